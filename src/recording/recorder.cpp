/*
 * Stands in for all of a console's devices, passes their work to the inner host and turns what the
 * game is told into events for the line sink. Events carry the game's own time, which only
 * sleepUntil moves; between waits, call counters tell apart the polls and readings made at one
 * time. Presented screens are copied, so that events for keys, stick, buttons and the end can
 * carry a digest of what was shown. The finish call comes last: later events are dropped, though
 * calls are still passed on.
 */
#include "recording/recorder.h"

#include <cerrno>

#include "console/pc_clock.h"

namespace reelix::recording {

namespace {

// The remainder keeps the sign of ns, so a time before midnight needs a day added: -1 becomes the
// day's last nanosecond.
std::int64_t dayTime(std::int64_t ns) {
  ns %= pcclock::kNsPerDay;
  return ns < 0 ? ns + pcclock::kNsPerDay : ns;
}

// A host clock that has moved this far against the steady clock (set, or
// slewed) is followed: the game reads the new time of day from then on.
constexpr std::int64_t kLargestDrift = 1'000'000;

}  // namespace

// The sink is called from within this constructor, so it must be ready to take lines by then.
Recorder::Recorder(Host inner, LineSink sink)
    : inner_(inner),
      sink_(std::move(sink)),
      display_(&inner.display),
      commands_(&inner.commands),
      interactive_(inner.display.interactive()),
      origin_(inner.clock.monotonicNs()),
      todBase_(inner.clock.timeOfDayNs()) {
  sink_(versionLine());
  Event start = event(Event::Kind::Start);
  start.tod = todBase_;
  start.interactive = interactive_;
  put(start);
}

Host Recorder::host() {
  return Host{*this, *this, *this, *this, *this, *this, *this, this};
}

void Recorder::passOn(Display& display, CommandRunner& commands) {
  display_ = &display;
  commands_ = &commands;
}

Event Recorder::event(Event::Kind kind) const {
  Event e;
  e.kind = kind;
  e.time = now_;
  return e;
}

void Recorder::put(const Event& e) {
  if (!finished_) sink_(formatEvent(e));
}

void Recorder::moveTo(std::int64_t now) {
  // The counters restart only when the time really changes; otherwise two calls could share both
  // time and number.
  if (now == now_) return;
  now_ = now;
  polls_ = stickReads_ = buttonLooks_ = 0;
}

// ---------------------------------------------------------------- display

void Recorder::present(const CellScreen& screen, CursorState cursor) {
  shown_ = screen;
  shownFrom_ = &screen;
  shownCursor_ = cursor;
  display_->present(screen, cursor);
}

void Recorder::presentRows(const CellScreen& screen, CursorState cursor,
                           std::uint32_t changedRows) {
  // Only the rows that changed, when the same screen was presented before.
  shown_.copyRows(screen, &screen == shownFrom_ ? changedRows : CellScreen::kAllRows);
  shownFrom_ = &screen;
  shownCursor_ = cursor;
  display_->presentRows(screen, cursor, changedRows);
}

// ---------------------------------------------------------------- keys and clock

std::optional<std::string> Recorder::pollKey() {
  // Polls that find no key count too, so the number tells at which poll the key came.
  ++polls_;
  std::optional<std::string> key = inner_.keys.pollKey();
  if (key) {
    woke_ = false;
    Event e = event(Event::Kind::Key);
    e.n = polls_;
    e.bytes = *key;
    e.digest = digest();
    put(e);
  }
  return key;
}

std::int64_t Recorder::timeOfDayNs() {
  return dayTime(todBase_ + now_);
}

void Recorder::sleepUntil(std::int64_t deadline, bool wakeOnKey) {
  if (woke_) {
    // The last wait ended early, and the game waits again without a key.
    put(event(Event::Kind::Wake));
    woke_ = false;
  }
  // Deadlines are in the game's time and need the origin added, except kUntilKey, which is a
  // marker and not a time.
  inner_.clock.sleepUntil(deadline == kUntilKey ? kUntilKey : origin_ + deadline, wakeOnKey);
  const std::int64_t real = inner_.clock.monotonicNs() - origin_;
  if (real < deadline) {
    // From 100 with a deadline of 500, waking at 300 moves the game to 300 and sets woke_; waking
    // at 510 moves it to exactly 500. The max keeps a past deadline from turning the clock back.
    woke_ = real > now_;
    moveTo(std::max(real, now_));
  } else {
    moveTo(std::max(deadline, now_));
  }
  // Measured against the real steady time, not now_, so a late wake-up does not look like a
  // changed clock.
  std::int64_t drift = dayTime(inner_.clock.timeOfDayNs() - (todBase_ + real));
  // Over half a day forward is taken as a step back across midnight: a day less 2 ms becomes -2
  // ms.
  if (drift > pcclock::kNsPerDay / 2) drift -= pcclock::kNsPerDay;
  if (drift > kLargestDrift || drift < -kLargestDrift) {
    todBase_ = dayTime(todBase_ + drift);
    Event e = event(Event::Kind::Clock);
    e.tod = timeOfDayNs();
    put(e);
  }
}

// ---------------------------------------------------------------- speaker

void Recorder::tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) {
  inner_.speaker.tone(frequencyHz, origin_ + startNs, origin_ + endNs);
}

std::int64_t Recorder::housekeepingDueNs() {
  const std::int64_t due = inner_.speaker.housekeepingDueNs();
  return due == kUntilKey ? due : due - origin_;
}

// ---------------------------------------------------------------- joystick

std::optional<int> Recorder::readStickY() {
  ++stickReads_;
  const std::optional<int> y = inner_.joystick.readStickY();
  const bool more = inner_.joystick.readingsWaiting();
  // The outer optional is empty until the first reading, so that one is recorded even when it says
  // there is no stick. Later only changes are.
  if (!stick_ || *stick_ != y || more != more_) {
    Event e = event(Event::Kind::Stick);
    e.n = stickReads_;
    e.stick = y;
    e.more = more;
    e.digest = digest();
    put(e);
  }
  stick_ = y;
  more_ = more;
  return y;
}

Joystick::Buttons Recorder::takeButtons() {
  ++buttonLooks_;
  const Buttons b = inner_.joystick.takeButtons();
  if (b.pressed != buttons_.pressed || b.held != buttons_.held) {
    Event e = event(Event::Kind::Buttons);
    e.n = buttonLooks_;
    e.buttons = b;
    e.digest = digest();
    put(e);
  }
  buttons_ = b;
  return b;
}

// ---------------------------------------------------------------- commands and files

CommandRunner::Result Recorder::run(const std::string& commandLine) {
  Event e = event(Event::Kind::Command);
  e.bytes = commandLine;
  // Written before the command runs, so that events recorded during it follow it. Only a result
  // other than Ran adds a second event.
  put(e);
  const Result result = commands_->run(commandLine);
  if (result != Result::Ran) {
    Event refused = event(Event::Kind::Refused);
    refused.result = result;
    put(refused);
  }
  return result;
}

std::function<std::optional<std::string>()> Recorder::recordHelp(
    std::function<std::optional<std::string>()> read) {
  return [this, read = std::move(read)] {
    std::optional<std::string> doc = read();
    // Saved at once, since recording may change errno, and put back below for the caller. The
    // returned function holds this recorder, which must outlive it.
    const int error = errno;
    Event e = event(Event::Kind::Help);
    if (doc) {
      e.bytes = *doc;
    } else {
      e.unreadable = true;
      e.missing = error == ENOENT || error == ENOTDIR;
    }
    put(e);
    errno = error;
    return doc;
  };
}

void Recorder::opened(const std::string& name, FileMode mode, std::optional<Failure> failure) {
  Event e = event(Event::Kind::Open);
  e.name = nameInFolder(name);
  e.mode = mode;
  e.failure = failure;
  put(e);
}

void Recorder::read(const std::string& name, std::optional<std::string_view> bytes) {
  Event e = event(Event::Kind::Read);
  e.name = nameInFolder(name);
  // Tells a read that gave nothing from one that gave an empty text.
  e.nothingYet = !bytes;
  if (bytes) e.bytes = std::string(*bytes);
  put(e);
}

void Recorder::finish(int status) {
  Event e = event(Event::Kind::End);
  e.status = status;
  e.digest = digest();
  put(e);
  // Set after the put, or the End event itself would be dropped.
  finished_ = true;
}

}  // namespace reelix::recording
