#include "console/console.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "console/pc_clock.h"
#include "console/text.h"

namespace reelix {

std::string_view failureText(Failure f) {
  switch (f) {
    case Failure::FileNotFound:
      return "File not found";
    case Failure::PathFileAccessError:
      return "Path/File access error";
    case Failure::PermissionDenied:
      return "Permission denied";
    case Failure::TooManyFiles:
      return "Too many files";
    case Failure::DiskFull:
      return "Disk full";
    case Failure::InputPastEndOfFile:
      return "Input past end of file";
    case Failure::OutOfMemory:
      return "Out of memory";
    case Failure::IllegalFunctionCall:
      return "Illegal function call";
  }
  return "Illegal function call";
}

namespace {

constexpr double kTicksPerSecond = 18.2;
// A loop that keeps finding no key for this many polls in a row is waiting for
// the player, and from then on each empty poll sleeps until the next timer tick
// or the next key. It is larger than the 26 reads of a keyboard drain.
constexpr int kBusyPollsBeforeSleep = 64;
constexpr int kMaxLine = 255;

Failure failureForErrno(int e, bool input) {
  switch (e) {
    case ENOENT:
      return input ? Failure::FileNotFound : Failure::PathFileAccessError;
    case EMFILE:
    case ENFILE:
      return Failure::TooManyFiles;
    case ENOSPC:
    case EDQUOT:
      return Failure::DiskFull;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return Failure::PermissionDenied;
    case ENOMEM:
      return Failure::OutOfMemory;
    default:
      return Failure::PathFileAccessError;
  }
}

bool isConsoleName(const std::string& name) {
  if (name.size() != 3) return false;
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "con";
}

}  // namespace

struct Console::OpenFile {
  FileMode mode = FileMode::Input;
  bool consoleDevice = false;
  int fd = -1;
  std::string name;
  std::string buffer;  // pending output, or read-ahead input
  std::size_t readPos = 0;
  bool atEnd = false;
};

Console::Console(Host host) : host_(host), attr_(makeAttr(7, 0)) {}

Console::~Console() {
  for (auto& f : files_) {
    if (f && f->fd >= 0) ::close(f->fd);
  }
}

// ---------------------------------------------------------------- events

bool Console::serviceEvents() {
  // The buttons are looked at once a tick, and only while a trigger event is
  // on: a press made while every event is off is never delivered, and turning
  // an event on forgets the presses before it.
  if (triggerOn_ != 0) {
    std::int64_t tick = pcclock::tickAt(host_.clock.timeOfDayNs());
    if (tick != lastTriggerTick_) {
      lastTriggerTick_ = tick;
      Joystick::Buttons b = host_.joystick.takeButtons();
      triggerLatch_ |= static_cast<std::uint8_t>((b.pressed | b.held) & triggerOn_);
    }
  }
  bool ran = false;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t bit = static_cast<std::uint8_t>(1u << i);
    if ((triggerLatch_ & bit) && (triggerOn_ & bit) && triggerHandler_[i]) {
      triggerLatch_ = static_cast<std::uint8_t>(triggerLatch_ & ~bit);
      auto handler = triggerHandler_[i];
      handler();
      ran = true;
    }
  }
  return ran;
}

void Console::flush() {
  if (dirty_) {
    host_.display.present(screen_, cursor());
    dirty_ = false;
  }
}

void Console::sleepUntilNs(std::int64_t deadline, bool wakeOnKey) {
  flush();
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
    if (host_.clock.monotonicNs() >= deadline) return;
  }
}

std::int64_t Console::nextTickDeadline() {
  std::int64_t tod = host_.clock.timeOfDayNs();
  std::int64_t next = pcclock::tickStartNs(pcclock::tickAt(tod) + 1);
  if (next > pcclock::kNsPerDay) next = pcclock::kNsPerDay;
  return host_.clock.monotonicNs() + std::max<std::int64_t>(next - tod, 1);
}

// A loop that reads the stick, with no trigger event on, looks at it at least
// once a tick, and nothing ties its looks to the ticks themselves: they are
// spread evenly up to the host's next wake-up of its own (the software blink),
// so that one of them falls on it and the host's chore costs no wake-up of
// its own.
std::int64_t Console::nextStickLook() {
  const std::int64_t now = host_.clock.monotonicNs();
  const std::int64_t chore = host_.clock.nextChoreNs(now);
  if (chore == Clock::kUntilKey || chore <= now) return nextTickDeadline();
  constexpr std::int64_t tick = 65'536LL * 1'000'000'000 / 1'193'180;  // whole ns, rounded down
  const std::int64_t looks = (chore - now + tick - 1) / tick;
  return now + (chore - now) / looks;
}

// ---------------------------------------------------------------- screen

void Console::setTextScreen() {
  serviceEvents();
  lastOp_ = LastOp::Other;
  dirty_ = true;
}

void Console::clearScreen() {
  serviceEvents();
  lastOp_ = LastOp::Other;
  screen_.fillRows(1, 24, Cell{' ', attr_});
  row_ = 1;
  col_ = 1;
  dirty_ = true;
}

void Console::moveCursor(int row, int col) {
  serviceEvents();
  lastOp_ = LastOp::Other;
  if (row < 1 || row > CellScreen::kRows || col < 1 || col > CellScreen::kCols)
    fail(Failure::IllegalFunctionCall, "moveCursor");
  row_ = row;
  col_ = col;
  dirty_ = true;
}

void Console::setColour(int fg, int bg) {
  serviceEvents();
  lastOp_ = LastOp::Other;
  if (fg < 0 || fg > 31 || bg < 0 || bg > 7) fail(Failure::IllegalFunctionCall, "setColour");
  attr_ = makeAttr(fg, bg);
}

void Console::lineEndOnScreen() {
  col_ = 1;
  if (row_ == CellScreen::kRows) {
    screen_.scrollUp(attr_);
  } else {
    ++row_;
  }
  dirty_ = true;
}

void Console::putScreenChar(std::uint8_t ch, bool keepColour) {
  if (col_ > CellScreen::kCols) lineEndOnScreen();
  Cell& c = screen_.at(row_, col_);
  c.ch = ch;
  if (!keepColour) c.attr = attr_;
  ++col_;
  dirty_ = true;
}

void Console::writeTo(int target, std::string_view text, bool lineEnd) {
  serviceEvents();
  lastOp_ = LastOp::Other;
  if (target == kScreen) {
    for (char ch : text) putScreenChar(static_cast<std::uint8_t>(ch), false);
    if (lineEnd) lineEndOnScreen();
    return;
  }
  OpenFile& f = file(target);
  if (f.mode != FileMode::Output) fail(Failure::IllegalFunctionCall, "print to an input file");
  if (f.consoleDevice) {
    // The console device puts characters on the screen at the cursor and
    // leaves every cell's colour as it was.
    for (char ch : text) putScreenChar(static_cast<std::uint8_t>(ch), true);
    if (lineEnd) lineEndOnScreen();
    host_.consoleText.write(text);
    if (lineEnd) host_.consoleText.write("\r\n");
    return;
  }
  f.buffer.append(text);
  if (lineEnd) f.buffer += "\r\n";
}

void Console::printText(int target, std::string_view text, bool lineEnd) {
  writeTo(target, text, lineEnd);
}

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
  if (!heldKeys_.empty()) {
    std::string key = std::move(heldKeys_.front());
    heldKeys_.pop_front();
    lastOp_ = LastOp::Other;
    emptyPolls_ = 0;
    host_.consoleText.keyTaken();
    return key;
  }
  if (auto key = host_.keys.pollKey()) {
    lastOp_ = LastOp::Other;
    emptyPolls_ = 0;
    host_.consoleText.keyTaken();
    return *key;
  }
  if (delivered) {
    // A trigger press was just handed to the game: its loop looks at it now,
    // not after sleeping to the next tick.
    lastOp_ = LastOp::Other;
    emptyPolls_ = 0;
    return "";
  }
  if (lastOp_ != LastOp::EmptyPoll && lastOp_ != LastOp::StickRead) {
    emptyPolls_ = 0;
    stickInLoop_ = false;
  }
  if (lastOp_ == LastOp::StickRead && host_.joystick.readingsWaiting()) {
    // The stick has moved further than the loop has looked yet: no sleep
    // until it has seen every position.
    emptyPolls_ = 0;
    return "";
  }
  lastOp_ = LastOp::EmptyPoll;
  if (++emptyPolls_ > kBusyPollsBeforeSleep) {
    // A loop of nothing but key polls ends only with a key, unless the stick or
    // a trigger button (looked at on ticks) can end it too.
    const bool onlyAKey = !stickInLoop_ && triggerOn_ == 0;
    sleepUntilNs(onlyAKey          ? Clock::kUntilKey
                 : triggerOn_ == 0 ? nextStickLook()
                                   : nextTickDeadline(),
                 true);
  }
  return "";
}

std::string Console::waitForKey() {
  for (;;) {
    std::string k = pollKey();
    if (!k.empty()) return k;
  }
}

void Console::echoLine(int startRow, int startCol, const std::string& typed,
                       std::size_t oldLength) {
  row_ = startRow;
  col_ = startCol;
  for (char ch : typed) putScreenChar(static_cast<std::uint8_t>(ch), false);
  int endRow = row_, endCol = col_;
  for (std::size_t i = typed.size(); i < oldLength; ++i) {
    if (col_ > CellScreen::kCols) {
      if (row_ == CellScreen::kRows) break;
      ++row_;
      col_ = 1;
    }
    screen_.at(row_, col_) = Cell{' ', attr_};
    ++col_;
  }
  row_ = endRow;
  col_ = endCol;
  dirty_ = true;
}

std::string Console::readLine() {
  serviceEvents();
  lastOp_ = LastOp::Other;
  for (;;) {
    writeTo(kScreen, "? ", false);
    int startRow = row_, startCol = col_;
    std::string typed;
    std::size_t pos = 0;
    cursorVisible_ = true;
    dirty_ = true;
    auto place = [&](std::size_t length) {
      // Lines longer than the rest of the screen push it up, as typing does.
      int cells = startCol - 1 + static_cast<int>(length);
      int lastRow = startRow + cells / CellScreen::kCols;
      while (lastRow > CellScreen::kRows) {
        screen_.scrollUp(attr_);
        --startRow;
        --lastRow;
      }
    };
    auto showCursorAt = [&](std::size_t p) {
      int cells = startCol - 1 + static_cast<int>(p);
      row_ = std::min(startRow + cells / CellScreen::kCols, CellScreen::kRows);
      col_ = cells % CellScreen::kCols + 1;
      dirty_ = true;
    };
    for (;;) {
      std::string key = waitForKey();
      std::size_t before = typed.size();
      if (key.size() == 2 && key[0] == '\0') {
        int scan = static_cast<unsigned char>(key[1]);
        if (scan == 75 && pos > 0)
          --pos;  // Left
        else if (scan == 77 && pos < typed.size())
          ++pos;  // Right
        else if (scan == 71)
          pos = 0;  // Home
        else if (scan == 79)
          pos = typed.size();  // End
        else if (scan == 83 && pos < typed.size())
          typed.erase(pos, 1);  // Del
      } else if (key.size() == 1) {
        auto c = static_cast<unsigned char>(key[0]);
        if (c == 13) break;
        if (c == 3) {
          cursorVisible_ = false;
          throw BreakAtLineInput{};
        }
        if (c == 8) {
          if (pos > 0) typed.erase(--pos, 1);
        } else if (c == kEscapeCode) {
          typed.clear();
          pos = 0;
        } else if (c >= 32 || c == 9) {
          if (typed.size() >= kMaxLine) {
            beep();
          } else {
            typed.insert(pos++, 1, static_cast<char>(c));
          }
        }
      }
      place(std::max(typed.size(), before));
      echoLine(startRow, startCol, typed, before);
      showCursorAt(pos);
    }
    // Enter: to the start of the row after the typed text.
    showCursorAt(typed.size());
    lineEndOnScreen();
    cursorVisible_ = false;
    dirty_ = true;
    if (auto item = inputItem(typed)) return *item;
    writeTo(kScreen, "Redo from start", true);
  }
}

// ---------------------------------------------------------------- clock

std::string Console::clockText() {
  serviceEvents();
  lastOp_ = LastOp::Other;
  return pcclock::clockText(pcclock::tickAt(host_.clock.timeOfDayNs()));
}

float Console::clockSeconds() {
  serviceEvents();
  std::int64_t tick = pcclock::tickAt(host_.clock.timeOfDayNs());
  // The reading only moves at the next tick: a repeated read sleeps until then
  // instead of asking again and again. The read that ended such a sleep is
  // where the next wait for a tick begins, so the read after it is answered at
  // once; otherwise every wait after the first would last two ticks.
  const bool startsAWait = clockWoke_;
  clockWoke_ = false;
  if (lastOp_ == LastOp::ClockRead && tick == lastClockTick_ && !startsAWait) {
    sleepUntilNs(nextTickDeadline(), false);
    tick = pcclock::tickAt(host_.clock.timeOfDayNs());
    clockWoke_ = true;
  }
  lastOp_ = LastOp::ClockRead;
  lastClockTick_ = tick;
  return pcclock::clockSeconds(tick);
}

// ---------------------------------------------------------------- random

void Console::reseedRandom(double seed) {
  serviceEvents();
  lastOp_ = LastOp::Other;
  generator_.reseed(seed);
}

float Console::nextRandom() {
  lastOp_ = LastOp::Other;
  return generator_.next();
}

// ---------------------------------------------------------------- sound

void Console::waitForTone() {
  std::int64_t now = host_.clock.monotonicNs();
  if (now < toneEndNs_) sleepUntilNs(toneEndNs_, false);
}

void Console::playTone(double frequencyHz, float durationTicks) {
  serviceEvents();
  lastOp_ = LastOp::Other;
  if (!(frequencyHz >= 37 && frequencyHz <= 32767) || !(durationTicks > 0 && durationTicks < 65536))
    fail(Failure::IllegalFunctionCall, "playTone");
  std::int64_t now = host_.clock.monotonicNs();
  std::int64_t start = now;
  if (now < toneEndNs_) {
    sleepUntilNs(toneEndNs_, false);
    start = toneEndNs_;
  }
  auto length = static_cast<std::int64_t>(
      std::llround(static_cast<double>(durationTicks) / kTicksPerSecond * 1e9));
  toneEndNs_ = start + std::max<std::int64_t>(length, 1);
  host_.speaker.tone(frequencyHz, start, toneEndNs_);
}

void Console::beep() {
  serviceEvents();
  lastOp_ = LastOp::Other;
  waitForTone();
  flush();
  host_.display.bell();
}

// ---------------------------------------------------------------- files

Console::OpenFile& Console::file(int number) {
  if (number < 1 || number >= static_cast<int>(files_.size()) || !files_[number])
    fail(Failure::IllegalFunctionCall, "file " + std::to_string(number) + " is not open");
  return *files_[number];
}

bool Console::fileOpen(int number) const {
  return number >= 1 && number < static_cast<int>(files_.size()) && files_[number];
}

void Console::openFile(int number, const std::string& name, FileMode mode) {
  serviceEvents();
  lastOp_ = LastOp::Other;
  if (number < 1 || number >= static_cast<int>(files_.size()) || files_[number])
    fail(Failure::IllegalFunctionCall, "openFile " + name);
  auto f = std::make_unique<OpenFile>();
  f->mode = mode;
  f->name = name;
  if (mode == FileMode::Output && isConsoleName(name)) {
    f->consoleDevice = true;
  } else if (mode == FileMode::Output) {
    f->fd = createFresh(name);
  } else {
    // Never waits in the open itself: a FIFO with no writer opens at once
    // (and reads as empty), a device does not become the controlling terminal.
    f->fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (f->fd < 0) fail(failureForErrno(errno, true), "opening " + name);
    struct stat st {};
    if (::fstat(f->fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(f->fd);
      fail(Failure::PathFileAccessError, "opening " + name);
    }
  }
  files_[number] = std::move(f);
}

int Console::createFresh(const std::string& name) {
  // A new file of our own: whatever stood under that name (a link, another
  // user's file) is removed, and the file is created exclusively, so nothing
  // is ever written through a link. Another game in the same folder may
  // create the file between the two steps: then both steps are tried again.
  constexpr int kTries = 8;
  for (int attempt = 1;; ++attempt) {
    if (::unlink(name.c_str()) != 0 && errno != ENOENT)
      fail(failureForErrno(errno, false), "creating " + name);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt == kTries)
      fail(failureForErrno(errno, false), "creating " + name);
  }
}

void Console::closeFile(int number) {
  serviceEvents();
  lastOp_ = LastOp::Other;
  if (!fileOpen(number)) return;
  std::unique_ptr<OpenFile> f = std::move(files_[number]);
  if (f->fd >= 0) {
    int error = 0;
    if (f->mode == FileMode::Output) {
      std::size_t done = 0;
      while (done < f->buffer.size()) {
        ssize_t n = ::write(f->fd, f->buffer.data() + done, f->buffer.size() - done);
        if (n < 0) {
          if (errno == EINTR) continue;
          error = errno;
          break;
        }
        done += static_cast<std::size_t>(n);
      }
    }
    ::close(f->fd);
    if (error)
      fail(error == ENOSPC || error == EDQUOT ? Failure::DiskFull : Failure::PathFileAccessError,
           "writing " + f->name);
  }
}

void Console::closeAllFiles() {
  for (int i = 1; i < static_cast<int>(files_.size()); ++i) closeFile(i);
}

int Console::readByte(int number) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::Input) fail(Failure::IllegalFunctionCall, "read from an output file");
  if (f.readPos >= f.buffer.size()) {
    if (f.atEnd) return -1;
    try {
      refill(f);
    } catch (const BreakAtLineInput&) {
      closeFile(number);
      throw;
    }
    if (f.atEnd) return -1;
  }
  return static_cast<unsigned char>(f.buffer[f.readPos++]);
}

void Console::refill(OpenFile& f) {
  f.buffer.resize(64 * 1024);
  f.readPos = 0;
  for (;;) {
    // However long the file (a device, a huge file), the player can still
    // break off with Ctrl-C between two pieces of it.
    watchForBreak();
    ssize_t n = ::read(f.fd, f.buffer.data(), f.buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A pipe whose writer has nothing yet: wait a tick, or for a key.
      flush();
      host_.clock.sleepUntil(nextTickDeadline(), true);
      continue;
    }
    if (n < 0) fail(Failure::PathFileAccessError, "reading " + f.name);
    f.buffer.resize(static_cast<std::size_t>(n));
    if (n == 0) f.atEnd = true;
    return;
  }
}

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
  lastOp_ = LastOp::Other;
  host_.speaker.stop();
  toneEndNs_ = std::min(toneEndNs_, host_.clock.monotonicNs());
  if (commandLine.size() > 124) fail(Failure::IllegalFunctionCall, "runCommand");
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
  if (auto y = host_.joystick.readStickY()) lastStickY_ = std::clamp(*y, 0, 255);
  stickInLoop_ = true;
  lastOp_ = LastOp::StickRead;
  return lastStickY_;
}

void Console::setTriggerEvent(int event, bool on) {
  serviceEvents();
  lastOp_ = LastOp::Other;
  if (event < 0 || event > 6 || event % 2 != 0) fail(Failure::IllegalFunctionCall, "trigger event");
  auto bit = static_cast<std::uint8_t>(1u << (event / 2));
  if (on) {
    // The first look at the buttons is at the next tick.
    if (triggerOn_ == 0) lastTriggerTick_ = pcclock::tickAt(host_.clock.timeOfDayNs());
    // Turning an event on forgets any earlier press of its button.
    Joystick::Buttons b = host_.joystick.takeButtons();
    triggerLatch_ = static_cast<std::uint8_t>((triggerLatch_ | (b.pressed & triggerOn_)) & ~bit);
    triggerOn_ |= bit;
  } else {
    triggerOn_ = static_cast<std::uint8_t>(triggerOn_ & ~bit);
    triggerLatch_ = static_cast<std::uint8_t>(triggerLatch_ & ~bit);
  }
}

void Console::setTriggerHandler(int event, std::function<void()> handler) {
  if (event < 0 || event > 6 || event % 2 != 0) fail(Failure::IllegalFunctionCall, "trigger event");
  triggerHandler_[event / 2] = std::move(handler);
  serviceEvents();
  lastOp_ = LastOp::Other;
}

// ---------------------------------------------------------------- program

void Console::resetProgram() {
  // Closing writes out what is pending, as any close does.
  closeAllFiles();
  host_.speaker.stop();
  toneEndNs_ = std::min(toneEndNs_, host_.clock.monotonicNs());
  triggerOn_ = 0;
  triggerLatch_ = 0;
  for (auto& h : triggerHandler_) h = nullptr;
  lastOp_ = LastOp::Other;
}

void Console::endProgram(int status) {
  closeAllFiles();
  host_.speaker.stop();
  dirty_ = true;
  flush();
  throw ProgramEnd{status};
}

void Console::fail(Failure failure, std::string where) {
  throw FatalError{failure, std::move(where)};
}

int Console::reportFatal(const FatalError& error) {
  // Files are given up without flushing: the program is ending on a failure.
  for (auto& f : files_) {
    if (f && f->fd >= 0) ::close(f->fd);
    f.reset();
  }
  host_.speaker.stop();
  toneEndNs_ = 0;
  std::string line = std::string(failureText(error.failure));
  if (!error.where.empty()) line += " in " + error.where;
  host_.display.noteFatal(line);
  if (col_ != 1) lineEndOnScreen();
  for (char ch : line) putScreenChar(static_cast<std::uint8_t>(ch), true);
  lineEndOnScreen();
  host_.consoleText.write(line + "\r\n");
  hitAnyKey();
  return 255;
}

int Console::reportBreak() {
  host_.speaker.stop();
  toneEndNs_ = 0;
  for (char ch : std::string_view("*Break*")) putScreenChar(static_cast<std::uint8_t>(ch), true);
  host_.consoleText.write("*Break*");
  hitAnyKey();
  return 0;
}

void Console::hitAnyKey() {
  cursorVisible_ = false;
  if (host_.display.interactive()) {
    // The prompt comes after one empty line: the report's own line is ended
    // first when it has not been (the break report's "*Break*").
    std::string lineEnds = "\r\n";
    if (col_ != 1) {
      lineEndOnScreen();
      lineEnds += "\r\n";
    }
    lineEndOnScreen();
    const std::string prompt = "Hit any key to return to system";
    for (char ch : prompt) putScreenChar(static_cast<std::uint8_t>(ch), true);
    host_.consoleText.write(lineEnds + prompt);
    dirty_ = true;
    // A short pause, then only a key pressed from now on counts.
    std::int64_t until = host_.clock.monotonicNs() + 250'000'000;
    while (host_.clock.monotonicNs() < until) sleepUntilNs(until, false);
    heldKeys_.clear();
    while (host_.keys.pollKey()) {
    }
    lastOp_ = LastOp::Other;
    emptyPolls_ = kBusyPollsBeforeSleep;
    waitForKey();
    while (host_.keys.pollKey()) {
    }
    lineEndOnScreen();
  }
  dirty_ = true;
  flush();
}

}  // namespace reelix
