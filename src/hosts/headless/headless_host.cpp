/*
 * Plays the game in virtual time: sleepUntil moves monotonic_ straight to the next event or the
 * deadline instead of waiting. The player's input comes from timed events first, then queued
 * steps, then onIdle; a wait that none of them answers ends in ScriptExhausted. What the game
 * shows, sounds and runs goes into logs and a copied screen for the caller to inspect.
 */
#include "hosts/headless/headless_host.h"

#include "commands/pager.h"
#include "console/pc_clock.h"

namespace reelix {

HeadlessHost::HeadlessHost() {
  // timeOfDayBase_ has no initialiser of its own, so this call gives it its first value.
  setTimeOfDay(12, 0, 0);
}

Host HeadlessHost::host() {
  return Host{*this, *this, *this, *this, *this, *this, *this};
}

void HeadlessHost::setTimeOfDay(int hours, int minutes, int seconds, int hundredths) {
  std::int64_t tod =
      ((static_cast<std::int64_t>(hours) * 60 + minutes) * 60 + seconds) * 1'000'000'000 +
      static_cast<std::int64_t>(hundredths) * 10'000'000;
  // The base is chosen so that base plus monotonic_ gives the wanted time now. Setting 1:00 after
  // two virtual hours gives -1 h, stored as 23 h; 23 + 2 wraps round to 1:00.
  timeOfDayBase_ = tod - monotonic_ % pcclock::kNsPerDay;
  if (timeOfDayBase_ < 0) timeOfDayBase_ += pcclock::kNsPerDay;
}

std::int64_t HeadlessHost::timeOfDayNs() {
  return (timeOfDayBase_ + monotonic_) % pcclock::kNsPerDay;
}

void HeadlessHost::pushKey(std::string key) {
  keys_.push(std::move(key));
}

void HeadlessHost::type(std::string_view text) {
  for (char c : text) keys_.push(std::string(1, c));
}

void HeadlessHost::typeLater(std::string_view text, std::int64_t delayNs) {
  // The event runs after this call returns, when the viewed text may be gone, so it keeps a copy.
  std::string keys(text);
  at(monotonic_ + delayNs, [this, keys] { type(keys); });
}

void HeadlessHost::pushKeyLater(std::string key, std::int64_t delayNs) {
  at(monotonic_ + delayNs, [this, key] { pushKey(key); });
}

void HeadlessHost::at(std::int64_t t, std::function<void()> action) {
  // Events with equal times run in the order they were added, as a multimap keeps it.
  events_.emplace(t, std::move(action));
}

void HeadlessHost::pressButton(int button) {
  pressed_ |= static_cast<std::uint8_t>(1u << button);
}

void HeadlessHost::holdButton(int button, bool held) {
  auto bit = static_cast<std::uint8_t>(1u << button);
  if (held) {
    held_ |= bit;
    pressed_ |= bit;
  } else {
    // Only the hold ends here. The press stays in pressed_, so a button let go before takeButtons
    // looks is still reported once.
    held_ = static_cast<std::uint8_t>(held_ & ~bit);
  }
}

Joystick::Buttons HeadlessHost::takeButtons() {
  Buttons b{pressed_, held_};
  pressed_ = 0;
  pressSleeps_ = 0;
  return b;
}

void HeadlessHost::present(const CellScreen& screen, CursorState cursor) {
  presentRows(screen, cursor, CellScreen::kAllRows);
}

void HeadlessHost::presentRows(const CellScreen& screen, CursorState cursor,
                               std::uint32_t changedRows) {
  // The changed rows suffice only if presented_ already holds this same screen; after another
  // screen every row is copied.
  presented_.copyRows(screen, &screen == presentedFrom_ ? changedRows : CellScreen::kAllRows);
  presentedFrom_ = &screen;
  presentedCursor_ = cursor;
  ++presents;
}

void HeadlessHost::bell() {
  bells.push_back(monotonic_);
}

std::optional<std::string> HeadlessHost::pollKey() {
  // Due events go first, as they may push the very key asked for.
  runDue();
  if (keys_.empty()) return std::nullopt;
  idleSleeps_ = 0;
  return keys_.pop();
}

bool HeadlessHost::runDue() {
  bool ran = false;
  while (!events_.empty() && events_.begin()->first <= monotonic_) {
    // The event leaves the map before it runs, so its action may add events freely; one added for
    // a time already reached runs in this same loop.
    auto action = std::move(events_.begin()->second);
    events_.erase(events_.begin());
    action();
    ran = true;
    idleSleeps_ = 0;
  }
  return ran;
}

void HeadlessHost::sleepUntil(std::int64_t deadline, bool wakeOnKey) {
  ++sleeps;
  if (onSleep) onSleep(wakeOnKey);
  for (;;) {
    // Something the script did is for the game to see: wake it.
    if (runDue() && wakeOnKey) return;
    if (wakeOnKey && !keys_.empty()) return;
    // Checked after runDue, so an event set for exactly the deadline still runs within this sleep.
    if (monotonic_ >= deadline) return;
    const bool untilKey = deadline == Clock::kUntilKey;
    // A button pressed and not taken yet gets a few ticks first: the game
    // looks at the buttons on ticks, while a trigger event is on.
    if (wakeOnKey && events_.empty() && (pressed_ == 0 || untilKey || ++pressSleeps_ > 3)) {
      // The game waits for the player: the script's turn. A loop that is about
      // to end by itself (a stick reading it has not looked at yet) gets a few
      // ticks first.
      if (!steps_.empty()) {
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step();
        idleSleeps_ = 0;
        // Back to the top, so a key the step pushed ends the sleep, and events it scheduled run
        // before another step is taken.
        continue;
      }
      if (onIdle && onIdle()) {
        idleSleeps_ = 0;
        continue;
      }
      // A wait with no deadline fails at once. One with a deadline may pass three times in a row
      // unanswered, and the fourth throws; a key taken, an event, a step or onIdle returning true
      // restarts the count.
      if (untilKey || ++idleSleeps_ > 3)
        throw ScriptExhausted("the game waits for a key and the script has none");
    }
    std::int64_t next = deadline;
    if (!events_.empty() && events_.begin()->first < next) next = events_.begin()->first;
    monotonic_ = next;
    if (monotonic_ > timeLimitNs) throw ScriptExhausted("the virtual clock ran past its limit");
  }
}

void HeadlessHost::tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) {
  // Called before the record is added, so the number passed is the index this tone will get.
  if (onTone) onTone(tones.size());
  tones.push_back({frequencyHz, startNs, endNs});
}

namespace {

// The stand-ins' effects on files, with nothing shown.
class NothingShown final : public StandInScreen {
 public:
  void clear() override {}
  void print(std::string_view) override {}
  void page(std::string_view) override {}
  bool pageFile(const char*) override { return true; }
};

}  // namespace

CommandRunner::Result HeadlessHost::run(const std::string& commandLine) {
  // Logged before anything runs, so a commandHandler already finds its own line in the log.
  commands.push_back(commandLine);
  if (commandHandler) return commandHandler(commandLine);
  NothingShown screen;
  runStandIn(commandLine, screen);
  return Result::Ran;
}

void HeadlessHost::write(std::string_view bytes) {
  consoleText.append(bytes);
  pendingUtterance_.append(bytes);
}

void HeadlessHost::gameWaits() {
  // A wait with no new text adds no entry, so utterances never holds an empty string.
  if (!pendingUtterance_.empty()) {
    utterances.push_back(std::move(pendingUtterance_));
    pendingUtterance_.clear();
  }
}

}  // namespace reelix
