/*
 * Carries out the game's screen, keyboard, clock, sound, file, command and joystick calls on an
 * in-memory cell screen and the Host interfaces. Output changes screen_ and marks dirty_ and
 * changedRows_; the host sees it only at flush(), which runs before each key poll, sleep, bell and
 * command. Calls such as moveCursor deliver latched trigger presses first, then tell idle_ what
 * kind of call came, and from that history pollKey and clockSeconds decide whether to sleep
 * instead of spinning. Sleeps go through sleepUntilNs, which keeps the speaker served meanwhile.
 */
#include "console/console.h"

#include <algorithm>
#include <cmath>

#include "console/line_editor.h"
#include "console/pc_clock.h"
#include "console/text.h"

namespace reelix {

namespace {

// Turns tone lengths from clock ticks into seconds: 9.1 ticks last half a second.
constexpr double kTicksPerSecond = 18.2;

}  // namespace

// host_ is declared before files_ and triggers_, so it is already built when they take references
// from it. Both lambdas hold this, so the object must stay where it was built.
Console::Console(Host host)
    : host_(host),
      attr_(makeAttr(7, 0)),
      files_({[this] { watchForBreak(); },
              [this] {
                flush();
                host_.clock.sleepUntil(nextTickDeadline(), true);
              }}),
      triggers_(host_.clock, host_.joystick) {
  files_.setWatch(host_.files);
}

Console::~Console() = default;

// ---------------------------------------------------------------- events

bool Console::serviceEvents() {
  return triggers_.service();
}

// changedRows_ may be 0 here, as after moveCursor: the picture is the same but the cursor still
// has to be shown. The marks are cleared only after the present returns.
void Console::flush() {
  if (dirty_) {
    host_.display.presentRows(screen_, cursor(), changedRows_);
    dirty_ = false;
    changedRows_ = 0;
  }
}

// Sleeps in stretches that end whenever the speaker needs housekeeping. With the deadline 100 ns
// away and housekeeping due in 40, it sleeps 40, does the chore, then looks again. A wake by key
// ends the whole sleep, but the key stays with the host for the next poll.
void Console::sleepUntilNs(std::int64_t deadline, bool wakeOnKey) {
  flush();
  host_.display.offerKeys(offer_);
  host_.consoleText.gameWaits();
  for (;;) {
    const std::int64_t due = host_.speaker.housekeepingDueNs();
    if (due >= deadline) {
      host_.clock.sleepUntil(deadline, wakeOnKey);
      return;
    }
    host_.clock.sleepUntil(due, wakeOnKey);
    // Woken early: a key is waiting.
    if (host_.clock.monotonicNs() < due) return;
    host_.speaker.housekeeping();
    // The housekeeping itself may have used up the time that was left.
    if (host_.clock.monotonicNs() >= deadline) return;
  }
}

// Carries the next tick from time of day over to the monotonic clock: at time of day 100 with the
// next tick at 155, the deadline is now + 55. A tick past midnight is cut to midnight, where the
// time of day starts over, and the deadline is at least 1 ns ahead.
std::int64_t Console::nextTickDeadline() {
  std::int64_t tod = host_.clock.timeOfDayNs();
  std::int64_t next = pcclock::tickStartNs(pcclock::tickAt(tod) + 1);
  if (next > pcclock::kNsPerDay) next = pcclock::kNsPerDay;
  return host_.clock.monotonicNs() + std::max<std::int64_t>(next - tod, 1);
}

std::int64_t Console::nextStickLook() {
  const std::int64_t now = host_.clock.monotonicNs();
  const std::int64_t chore = host_.clock.nextChoreNs(now);
  // With no chore planned, or one already due, there is nothing to aim at, so the next tick
  // serves.
  if (chore == Clock::kUntilKey || chore <= now) return nextTickDeadline();
  return IdlePolicy::stickLookBefore(now, chore);
}

// ---------------------------------------------------------------- screen

void Console::setTextScreen() {
  serviceEvents();
  idle_.other();
  dirty_ = true;
}

void Console::clearScreen() {
  serviceEvents();
  idle_.other();
  // Row 25 keeps its contents, so its bit is left out of the changed rows as well.
  screen_.fillRows(1, 24, Cell{' ', attr_});
  changedRows_ |= CellScreen::kAllRows & ~CellScreen::rowBit(CellScreen::kRows);
  row_ = 1;
  col_ = 1;
  dirty_ = true;
}

void Console::moveCursor(int row, int col) {
  serviceEvents();
  idle_.other();
  // Only the cursor moves, so no row is marked. Column 81, which printing can leave in col_, is
  // refused here.
  if (row < 1 || row > CellScreen::kRows || col < 1 || col > CellScreen::kCols)
    fail(Failure::IllegalFunctionCall, "moveCursor");
  row_ = row;
  col_ = col;
  dirty_ = true;
}

void Console::setColour(int fg, int bg) {
  serviceEvents();
  idle_.other();
  if (fg < 0 || fg > 31 || bg < 0 || bg > 7) fail(Failure::IllegalFunctionCall, "setColour");
  // Foreground 16 to 31 means blinking: setColour(20, 1) gives 4 | 0x10 | 0x80 = 0x94. Cells
  // already written keep their colour, so nothing needs presenting.
  attr_ = makeAttr(fg, bg);
}

void Console::lineEndOnScreen() {
  col_ = 1;
  if (row_ == CellScreen::kRows) {
    screen_.scrollUp(attr_);
    // Scrolling moves every row's contents, so all of them count as changed; the cursor stays on
    // row 25.
    changedRows_ = CellScreen::kAllRows;
  } else {
    ++row_;
  }
  dirty_ = true;
}

void Console::putScreenChar(std::uint8_t ch, bool keepColour) {
  // The wrap waits for the next character. After column 80 col_ is 81, so a full row followed by a
  // line end moves down one row, not two, and filling row 25 does not scroll yet.
  if (col_ > CellScreen::kCols) lineEndOnScreen();
  Cell& c = screen_.at(row_, col_);
  c.ch = ch;
  if (!keepColour) c.attr = attr_;
  changedRows_ |= CellScreen::rowBit(row_);
  ++col_;
  dirty_ = true;
}

void Console::putScreenText(std::string_view text, bool keepColour) {
  while (!text.empty()) {
    if (col_ > CellScreen::kCols) lineEndOnScreen();
    // A run stops at column 80: five characters from column 79 go as two, a wrap, then three. This
    // also keeps the cell pointer below inside one row.
    const std::size_t run =
        std::min(text.size(), static_cast<std::size_t>(CellScreen::kCols + 1 - col_));
    Cell* c = &screen_.at(row_, col_);
    if (keepColour) {
      for (std::size_t i = 0; i < run; ++i) c[i].ch = static_cast<std::uint8_t>(text[i]);
    } else {
      const std::uint8_t attr = attr_;
      for (std::size_t i = 0; i < run; ++i) c[i] = Cell{static_cast<std::uint8_t>(text[i]), attr};
    }
    changedRows_ |= CellScreen::rowBit(row_);
    col_ += static_cast<int>(run);
    text.remove_prefix(run);
    dirty_ = true;
  }
}

void Console::writeTo(int target, std::string_view text, bool lineEnd) {
  serviceEvents();
  idle_.other();
  if (target == kScreen) {
    putScreenText(text, false);
    if (lineEnd) lineEndOnScreen();
    return;
  }
  if (files_.outputIsConsole(target)) {
    // The console device puts characters on the screen at the cursor and
    // leaves every cell's colour as it was.
    putScreenText(text, true);
    if (lineEnd) lineEndOnScreen();
    host_.consoleText.write(text);
    if (lineEnd) host_.consoleText.write("\r\n");
    return;
  }
  files_.append(target, text, lineEnd);
}

void Console::printText(int target, std::string_view text, bool lineEnd) {
  writeTo(target, text, lineEnd);
}

// The number is followed by a space, and the cursor stays on the line.
void Console::printInteger(int target, std::int16_t value) {
  writeTo(target, numberToText(value) + " ", false);
}

void Console::printFormatted(int target, std::string_view pattern, double value, bool lineEnd) {
  writeTo(target, formatNumber(pattern, value), lineEnd);
}

// ---------------------------------------------------------------- keyboard

std::string Console::pollKey() {
  const bool delivered = serviceEvents();
  flush();
  // Keys held back during a file read were typed before those still at the host, so they go first.
  if (!heldKeys_.empty()) {
    std::string key = std::move(heldKeys_.front());
    heldKeys_.pop_front();
    idle_.taken();
    host_.consoleText.keyTaken();
    return key;
  }
  if (auto key = host_.keys.pollKey()) {
    idle_.taken();
    host_.consoleText.keyTaken();
    return *key;
  }
  if (delivered) {
    // A trigger press was just handed to the game: its loop looks at it now,
    // not after sleeping to the next tick.
    idle_.taken();
    return "";
  }
  // An empty poll may sleep here, and returns "" even when a key ended the sleep; the caller gets
  // that key from its next poll.
  switch (idle_.emptyPoll(triggers_.anyOn(), host_.joystick)) {
    case IdlePolicy::Sleep::None:
      break;
    case IdlePolicy::Sleep::UntilKey:
      sleepUntilNs(Clock::kUntilKey, true);
      break;
    case IdlePolicy::Sleep::UntilStickLook:
      sleepUntilNs(nextStickLook(), true);
      break;
    case IdlePolicy::Sleep::UntilTick:
      sleepUntilNs(nextTickDeadline(), true);
      break;
  }
  return "";
}

std::string Console::waitForKey() {
  for (;;) {
    std::string k = pollKey();
    if (!k.empty()) return k;
  }
}

// Redraws the whole typed line from its start, then blanks what a longer earlier text left behind:
// going from 5 characters to 4 blanks one cell. The cursor ends after the typed text, not after
// the blanks.
void Console::echoLine(int startRow, int startCol, const std::string& typed,
                       std::size_t oldLength) {
  row_ = startRow;
  col_ = startCol;
  for (char ch : typed) putScreenChar(static_cast<std::uint8_t>(ch), false);
  int endRow = row_, endCol = col_;
  for (std::size_t i = typed.size(); i < oldLength; ++i) {
    if (col_ > CellScreen::kCols) {
      // Blanking must not scroll the screen, so it stops at the last cell.
      if (row_ == CellScreen::kRows) break;
      ++row_;
      col_ = 1;
    }
    screen_.at(row_, col_) = Cell{' ', attr_};
    changedRows_ |= CellScreen::rowBit(row_);
    ++col_;
  }
  row_ = endRow;
  col_ = endCol;
  dirty_ = true;
}

std::string Console::readLine() {
  // Held for the whole method, so the previous offer returns on leaving, also when a break is
  // thrown.
  const OfferedWait offered = offerKeys({KeyOffer::Kind::Line, {}});
  serviceEvents();
  idle_.other();
  for (;;) {
    writeTo(kScreen, "? ", false);
    int startRow = row_, startCol = col_;
    LineEditor editor;
    cursorVisible_ = true;
    dirty_ = true;
    auto place = [&](std::size_t length) {
      // Lines longer than the rest of the screen push it up, as typing does.
      int cells = startCol - 1 + static_cast<int>(length);
      // Counts the cell after the text too, for the cursor. From row 25, column 3, 78 characters
      // give 80 cells and last row 26, so the screen scrolls once and startRow becomes 24; later
      // redraws rely on that shifted start.
      int lastRow = startRow + cells / CellScreen::kCols;
      while (lastRow > CellScreen::kRows) {
        screen_.scrollUp(attr_);
        changedRows_ = CellScreen::kAllRows;
        --startRow;
        --lastRow;
      }
    };
    auto showCursorAt = [&](std::size_t p) {
      int cells = startCol - 1 + static_cast<int>(p);
      // A position just past column 80 shows at column 1 of the next row.
      row_ = std::min(startRow + cells / CellScreen::kCols, CellScreen::kRows);
      col_ = cells % CellScreen::kCols + 1;
      dirty_ = true;
    };
    for (;;) {
      const std::string key = waitForKey();
      // Taken before the editor changes its text, so that echoLine knows how many old cells to
      // blank.
      const std::size_t before = editor.text().size();
      const LineEditor::Outcome outcome = editor.take(key);
      if (outcome == LineEditor::Outcome::Entered) break;
      if (outcome == LineEditor::Outcome::Break) {
        // The Console outlives the throw, so the cursor is hidden first.
        cursorVisible_ = false;
        throw BreakAtLineInput{};
      }
      if (outcome == LineEditor::Outcome::Refused) beep();
      place(std::max(editor.text().size(), before));
      echoLine(startRow, startCol, editor.text(), before);
      showCursorAt(editor.position());
    }
    // Enter: to the start of the row after the typed text.
    showCursorAt(editor.text().size());
    lineEndOnScreen();
    cursorVisible_ = false;
    dirty_ = true;
    // A line that inputItem does not accept starts the question again with an empty editor.
    if (auto item = inputItem(editor.text())) return *item;
    writeTo(kScreen, "Redo from start", true);
  }
}

// ---------------------------------------------------------------- clock

std::string Console::clockText() {
  serviceEvents();
  idle_.other();
  return pcclock::clockText(pcclock::tickAt(host_.clock.timeOfDayNs()));
}

float Console::clockSeconds() {
  serviceEvents();
  std::int64_t tick = pcclock::tickAt(host_.clock.timeOfDayNs());
  const bool sleeps = idle_.clockReadMustSleep(tick);
  if (sleeps) {
    // Keys do not cut this sleep short. The tick is read again afterwards, so the caller sees the
    // time moved on.
    sleepUntilNs(nextTickDeadline(), false);
    tick = pcclock::tickAt(host_.clock.timeOfDayNs());
  }
  idle_.clockRead(tick, sleeps);
  return pcclock::clockSeconds(tick);
}

// ---------------------------------------------------------------- random

void Console::reseedRandom(double seed) {
  serviceEvents();
  idle_.other();
  generator_.reseed(seed);
}

float Console::nextRandom() {
  idle_.other();
  return generator_.next();
}

// ---------------------------------------------------------------- sound

void Console::waitForTone() {
  std::int64_t now = host_.clock.monotonicNs();
  if (now < toneEndNs_) sleepUntilNs(toneEndNs_, false);
}

// Returns while the tone still sounds; only a tone that is already playing is waited for.
void Console::playTone(double frequencyHz, float durationTicks) {
  serviceEvents();
  idle_.other();
  // Written as negated ranges so that a NaN fails too.
  if (!(frequencyHz >= 37 && frequencyHz <= 32767) || !(durationTicks > 0 && durationTicks < 65536))
    fail(Failure::IllegalFunctionCall, "playTone");
  std::int64_t now = host_.clock.monotonicNs();
  std::int64_t start = now;
  if (now < toneEndNs_) {
    sleepUntilNs(toneEndNs_, false);
    // Starts at the planned end of the last tone, not at the time of waking, so a late wake adds
    // no gap to the schedule.
    start = toneEndNs_;
  }
  auto length = static_cast<std::int64_t>(
      std::llround(static_cast<double>(durationTicks) / kTicksPerSecond * 1e9));
  toneEndNs_ = start + std::max<std::int64_t>(length, 1);
  host_.speaker.tone(frequencyHz, start, toneEndNs_);
}

void Console::cue(Speaker::Cue cue) {
  serviceEvents();
  idle_.other();
  host_.speaker.cue(cue);
}

void Console::beep() {
  serviceEvents();
  idle_.other();
  // The bell sounds after the current tone, with the picture up to date.
  waitForTone();
  flush();
  host_.display.bell();
}

// ---------------------------------------------------------------- files

bool Console::fileOpen(int number) const {
  return files_.isOpen(number);
}

void Console::openFile(int number, const std::string& name, FileMode mode) {
  serviceEvents();
  idle_.other();
  files_.open(number, name, mode);
}

void Console::closeFile(int number) {
  serviceEvents();
  idle_.other();
  files_.close(number);
}

void Console::closeAllFiles() {
  // Starts at 1 because 0 is kScreen, not a file.
  for (int i = 1; i < FileTable::kFiles; ++i) closeFile(i);
}

int Console::readByte(int number) {
  return files_.readByte(number);
}

// Empties the host's key queue up to a Ctrl-C. Ctrl-C discards the keys held before it; once
// kMaxHeldKeys are held, further keys are taken and dropped.
void Console::watchForBreak() {
  while (std::optional<std::string> key = host_.keys.pollKey()) {
    if (*key == "\x03") {
      heldKeys_.clear();
      throw BreakAtLineInput{};
    }
    if (heldKeys_.size() < kMaxHeldKeys) heldKeys_.push_back(std::move(*key));
  }
}

// ---------------------------------------------------------------- commands

void Console::runCommand(std::string_view commandLine) {
  serviceEvents();
  idle_.other();
  host_.speaker.stop();
  // The tone was just cut off, so the next one must not wait for its planned end.
  toneEndNs_ = std::min(toneEndNs_, host_.clock.monotonicNs());
  if (commandLine.size() > 124) fail(Failure::IllegalFunctionCall, "runCommand");
  // Forces a present even if nothing changed, so the host has the current picture and cursor
  // before the command writes.
  dirty_ = true;
  flush();
  switch (host_.commands.run(std::string(commandLine))) {
    case CommandRunner::Result::Ran:
      break;
    case CommandRunner::Result::OutOfMemory:
      fail(Failure::OutOfMemory, "running \"" + std::string(commandLine) + "\"");
    case CommandRunner::Result::CannotStart:
      fail(Failure::IllegalFunctionCall, "running \"" + std::string(commandLine) + "\"");
  }
}

// ---------------------------------------------------------------- joystick

int Console::readStickY() {
  serviceEvents();
  // Without a reading the last position stands, 0 before the first one.
  if (auto y = host_.joystick.readStickY()) lastStickY_ = std::clamp(*y, 0, 255);
  idle_.stickRead();
  return lastStickY_;
}

void Console::setTriggerEvent(int event, bool on) {
  // Runs before the switch, so a press already latched is handled under the old setting.
  serviceEvents();
  idle_.other();
  if (!TriggerEvents::valid(event)) fail(Failure::IllegalFunctionCall, "trigger event");
  triggers_.set(event, on);
}

void Console::setTriggerHandler(int event, std::function<void()> handler) {
  if (!TriggerEvents::valid(event)) fail(Failure::IllegalFunctionCall, "trigger event");
  triggers_.setHandler(event, std::move(handler));
  // Comes after the handler is stored, so a press delivered here meets the new one.
  serviceEvents();
  idle_.other();
}

}  // namespace reelix
