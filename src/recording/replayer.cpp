/*
 * Stands in for the game's host and answers its calls from a recording. The constructor sorts the
 * events into queues by the calls they answer, and an event is used up when the game makes the
 * matching call; keys, stick readings and looks at the buttons must also fit the recorded time and
 * count. Time moves on in sleepUntil, through moveTo. Screens, tones and commands are passed on to
 * the outputs. A call that does not fit ends in the ReplayMismatch thrown by differ, and finish
 * compares the game's status and last screen with the recorded end.
 */
#include "recording/replayer.h"

#include <cerrno>

#include "console/pc_clock.h"

namespace reelix::recording {

namespace {

using Kind = Event::Kind;

// The remainder keeps the sign of ns, so a negative one is lifted by a day: -1 becomes the last
// nanosecond before midnight.
std::int64_t dayTime(std::int64_t ns) {
  ns %= pcclock::kNsPerDay;
  return ns < 0 ? ns + pcclock::kNsPerDay : ns;
}

std::string_view what(Kind kind) {
  switch (kind) {
    case Kind::Key:
      return "a key";
    case Kind::Wake:
      return "a wake-up";
    case Kind::Stick:
      return "a stick reading";
    case Kind::Buttons:
      return "a look at the buttons";
    case Kind::Open:
      return "a file opened";
    case Kind::Read:
      return "a file read";
    case Kind::Help:
      return "the help document";
    case Kind::Command:
      return "a command";
    case Kind::Refused:
      return "a command refused";
    case Kind::End:
      return "the end";
    default:
      return "an event";
  }
}

}  // namespace

bool stopsReplay(const std::string& key) {
  return key == "\x1b" || key == "q" || key == "Q";
}

// The queues point into the recording, which must outlive the replayer and begin with a Start
// event, as readRecording makes sure.
Replayer::Replayer(const Recording& recording, ReplayOutput output)
    : output_(output),
      display_(&output.display),
      commands_(nullptr),
      interactive_(recording.events.front().interactive),
      todBase_(recording.events.front().tod) {
  for (const Event& e : recording.events) {
    switch (e.kind) {
      case Kind::Start:
        break;
      case Kind::Clock:
        clocks_.events.push_back(&e);
        break;
      case Kind::Wake:
      case Kind::Key:
        wakes_.events.push_back(&e);
        break;
      case Kind::Stick:
        sticks_.events.push_back(&e);
        break;
      case Kind::Buttons:
        buttonEvents_.events.push_back(&e);
        break;
      case Kind::Open:
      case Kind::Read:
      case Kind::Help:
      case Kind::Command:
      case Kind::Refused:
        // One queue for these kinds keeps their order among themselves, so a Refused is found
        // right behind its command.
        files_.events.push_back(&e);
        break;
      case Kind::End:
        end_ = &e;
        break;
    }
  }
  if (output_.pace != nullptr) paceOrigin_ = output_.pace->monotonicNs();
}

Host Replayer::host() {
  return Host{*this, *this, *this, *this, *this, *this, *this, this};
}

// Until this is called, commands_ is null and run reports success without starting anything. Both
// objects are kept by address and must outlive their use here.
void Replayer::passOn(Display& display, CommandRunner& commands) {
  display_ = &display;
  commands_ = &commands;
}

// Throws in each case, and callers count on that: nextFileEvent uses its event right after,
// without a further null test.
void Replayer::differ(const Event* at, const std::string& why) const {
  std::string where =
      at != nullptr ? "line " + std::to_string(at->line) + " (" + std::string(what(at->kind)) + ")"
                    : "the end";
  throw ReplayMismatch("the replay differs from the recording at " + where + ", tick " +
                       std::to_string(tickOf(now_)) + " (" + secondsText(now_) + " s): " + why);
}

// The queues move on separately, so a line taken now may stand before one taken earlier; the
// maximum keeps lastLine_ from going back.
void Replayer::taken(Queue& q) {
  lastLine_ = std::max(lastLine_, q.head()->line);
  ++q.next;
}

void Replayer::checkScreen(const Event& e) const {
  if (screenDigest(shown_, shownCursor_) != e.digest)
    differ(&e, "the screen is not the one the recording saw");
}

void Replayer::moveTo(std::int64_t now) {
  // A wait that takes no time must leave the counts alone, since the n of an event counts the
  // calls made at one and the same time.
  if (now == now_) return;
  now_ = now;
  polls_ = stickReads_ = buttonLooks_ = 0;
  while (const Event* c = clocks_.head()) {
    if (c->time > now_) break;
    // The difference is the time of day at the game's time 0. If the clock reads 10 s after
    // midnight at game time 30 s, the base is -20 s, wrapped to 86380 s, and timeOfDayNs gives 10
    // s again at that moment.
    todBase_ = dayTime(c->tod - c->time);
    taken(clocks_);
  }
}

// Clock events are left out, since no call of the game has to take them.
bool Replayer::inputLeft() const {
  return wakes_.head() != nullptr || sticks_.head() != nullptr || buttonEvents_.head() != nullptr ||
         files_.head() != nullptr;
}

bool Replayer::cutOff() const {
  return end_ == nullptr || end_->status == 129;
}

// ---------------------------------------------------------------- display

void Replayer::present(const CellScreen& screen, CursorState cursor) {
  // A copy is kept because the digest is checked later, when the game asks for input, and the
  // screen object may have changed by then.
  shown_ = screen;
  shownFrom_ = &screen;
  shownCursor_ = cursor;
  display_->present(screen, cursor);
}

void Replayer::presentRows(const CellScreen& screen, CursorState cursor,
                           std::uint32_t changedRows) {
  // Only the rows that changed, when the same screen was presented before.
  shown_.copyRows(screen, &screen == shownFrom_ ? changedRows : CellScreen::kAllRows);
  shownFrom_ = &screen;
  shownCursor_ = cursor;
  display_->presentRows(screen, cursor, changedRows);
}

// ---------------------------------------------------------------- keys and clock

std::optional<std::string> Replayer::pollKey() {
  // Polls that take nothing count too: with a key recorded at n 3, the first two polls at that
  // time return nothing and the third returns it.
  ++polls_;
  const Event* e = wakes_.head();
  if (e == nullptr || e->kind != Kind::Key || e->time != now_ || e->n != polls_)
    return std::nullopt;
  checkScreen(*e);
  taken(wakes_);
  return e->bytes;
}

std::int64_t Replayer::timeOfDayNs() {
  return dayTime(todBase_ + now_);
}

void Replayer::sleepUntil(std::int64_t deadline, bool wakeOnKey) {
  if (wakeOnKey && !inputLeft()) {
    // The player's turn, and the recording has no more.
    if (!cutOff()) differ(end_, "the game waits for the player where the recording has it end");
    throw ReplayEnded{};
  }
  std::int64_t target = deadline;
  const Event* wake = wakeOnKey ? wakes_.head() : nullptr;
  if (wake != nullptr && wake->time < target) target = wake->time;
  target = std::max(target, now_);
  // Nothing recorded has shortened a wait without a deadline, so there is no time to move to.
  if (target == Clock::kUntilKey)
    differ(wakes_.head(), "the game waits for a key that the recording does not have");
  // The game may not pass an answer it has not taken.
  for (const Queue* q : {&wakes_, &sticks_, &buttonEvents_}) {
    // Strictly before the target: an event at the target itself can still be taken once the time
    // is there.
    const Event* e = q->head();
    if (e != nullptr && e->time < target)
      differ(e, std::string("the game goes on without ") + std::string(what(e->kind)));
  }
  if (output_.pace != nullptr) {
    // At the game's own pace on the output's clock; a stop key ends it.
    const std::int64_t until = paceOrigin_ + target;
    try {
      for (;;) {
        // A key may end this sleep early, so the loop goes round until the time is reached. Keys
        // that do not stop the replay are dropped, not given to the game.
        output_.pace->sleepUntil(until, true);
        while (std::optional<std::string> key = output_.keys->pollKey())
          if (stopsReplay(*key)) throw ReplayStopped{};
        if (output_.pace->monotonicNs() >= until) break;
      }
    } catch (const HostHangUp&) {
      // Nobody is left to watch (the window was closed).
      throw ReplayStopped{};
    }
  }
  moveTo(target);
  // A Wake is used up here, while a Key stays at the head for pollKey to hand out.
  if (wake != nullptr && wake->kind == Kind::Wake && wake->time == target) taken(wakes_);
}

// ---------------------------------------------------------------- speaker

void Replayer::tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) {
  output_.speaker.tone(frequencyHz, paceOrigin_ + startNs, paceOrigin_ + endNs);
}

std::int64_t Replayer::housekeepingDueNs() {
  const std::int64_t due = output_.speaker.housekeepingDueNs();
  // kUntilKey is a marker and not a time, so it is passed through unshifted.
  return due == kUntilKey ? due : due - paceOrigin_;
}

// ---------------------------------------------------------------- joystick

std::optional<int> Replayer::readStickY() {
  // A reading holds until the next event: one recorded at n 2 leaves the first reading at that
  // time with the old value and changes the second and later ones. An event the game passes by is
  // caught in sleepUntil.
  ++stickReads_;
  const Event* e = sticks_.head();
  if (e != nullptr && e->time == now_ && e->n == stickReads_) {
    checkScreen(*e);
    stick_ = e->stick;
    more_ = e->more;
    taken(sticks_);
  }
  return stick_;
}

Joystick::Buttons Replayer::takeButtons() {
  ++buttonLooks_;
  const Event* e = buttonEvents_.head();
  if (e != nullptr && e->time == now_ && e->n == buttonLooks_) {
    checkScreen(*e);
    buttons_ = e->buttons;
    taken(buttonEvents_);
  }
  return buttons_;
}

// ---------------------------------------------------------------- commands and files

const Event& Replayer::nextFileEvent(Kind kind, const std::string& asked) {
  const Event* e = files_.head();
  if (e == nullptr || e->kind != kind)
    differ(e, "the game asks for " + asked + " where the recording has " +
                  std::string(e != nullptr ? what(e->kind) : "no more"));
  taken(files_);
  return *e;
}

CommandRunner::Result Replayer::run(const std::string& commandLine) {
  const Event& e = nextFileEvent(Kind::Command, "the command \"" + commandLine + "\"");
  if (e.bytes != commandLine) differ(&e, "the game runs \"" + commandLine + "\"");
  // A Refused next in the queue belongs to this command and is taken now; left there, it would
  // clash with the game's next file call.
  if (const Event* r = files_.head(); r != nullptr && r->kind == Kind::Refused) {
    taken(files_);
    return r->result;
  }
  // A replay changes no file: the batch file it never wrote is not erased.
  std::string lower;
  for (char c : commandLine) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower == "erase smile.bat" || commands_ == nullptr) return Result::Ran;
  return commands_->run(commandLine);
}

std::function<std::optional<std::string>()> Replayer::help() {
  return [this]() -> std::optional<std::string> {
    const Event& e = nextFileEvent(Kind::Help, "the help document");
    if (!e.unreadable) return e.bytes;
    errno = e.missing ? ENOENT : EACCES;
    return std::nullopt;
  };
}

// Returns true whenever it does not throw. The name is shortened before comparing, because a
// recording holds names relative to the folder.
bool Replayer::answers(const std::string& name, FileMode mode, std::optional<Failure>& failure) {
  const Event& e = nextFileEvent(Kind::Open, "the file \"" + name + "\"");
  if (e.name != nameInFolder(name) || e.mode != mode) differ(&e, "the game opens \"" + name + "\"");
  failure = e.failure;
  return true;
}

std::optional<std::string> Replayer::answerRead(const std::string& name) {
  const Event& e = nextFileEvent(Kind::Read, "a read of \"" + name + "\"");
  if (e.name != nameInFolder(name)) differ(&e, "the game reads \"" + name + "\"");
  if (e.nothingYet) return std::nullopt;
  return e.bytes;
}

void Replayer::finish(int status) {
  if (end_ == nullptr) {
    // Cut off right where the game ended: nothing to compare it with.
    if (inputLeft()) differ(wakes_.head(), "the game ends before the recording does");
    return;
  }
  if (inputLeft()) {
    const Event* next = files_.head();
    for (const Queue* q : {&wakes_, &sticks_, &buttonEvents_})
      if (q->head() != nullptr && (next == nullptr || q->head()->line < next->line))
        next = q->head();
    differ(next, "the game ends before the recording does");
  }
  if (status != end_->status)
    differ(end_, "the game ends with status " + std::to_string(status) + ", the recording with " +
                     std::to_string(end_->status));
  checkScreen(*end_);
  lastLine_ = end_->line;
}

}  // namespace reelix::recording
