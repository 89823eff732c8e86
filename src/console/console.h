// The console and system services the game is written against: the text
// screen, keyboard, line input, clock, random numbers, tones, files, command
// interpreter, joystick, and resetting or ending the program. The Console
// reaches the machine only through the Host interfaces.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/cell_screen.h"
#include "console/generator.h"
#include "console/host.h"

namespace reelix {

enum class Failure {
  FileNotFound,
  PathFileAccessError,
  PermissionDenied,
  TooManyFiles,
  DiskFull,
  InputPastEndOfFile,
  OutOfMemory,
  IllegalFunctionCall,
};
std::string_view failureText(Failure f);

// Thrown by a failing service; the top of the program reports it.
struct FatalError {
  Failure failure;
  std::string where;
};
// Thrown when Ctrl-C is typed at the line input.
struct BreakAtLineInput {};
// Thrown by endProgram; the top of the program returns the status.
struct ProgramEnd {
  int status;
};

enum class FileMode { Input, Output };

// Print target: the screen, or the number of an open output file.
inline constexpr int kScreen = 0;

// The character code of the Escape key.
inline constexpr int kEscapeCode = 27;

class Console {
 public:
  explicit Console(Host host);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Screen.
  void setTextScreen();
  void clearScreen();
  void moveCursor(int row, int col);
  void setColour(int fg, int bg);
  void printText(int target, std::string_view text, bool lineEnd);
  void printInteger(int target, std::int16_t value);
  void printFormatted(int target, std::string_view pattern, double value, bool lineEnd);

  // Keyboard.
  std::string pollKey();
  // Polls until a key comes, and takes it.
  std::string waitForKey();
  std::string readLine();

  // Clock.
  std::string clockText();
  float clockSeconds();

  // Random numbers.
  void reseedRandom(double seed);
  float nextRandom();

  // Sound.
  void playTone(double frequencyHz, float durationTicks);
  void beep();

  // Files. Names are relative to the current directory; "con" in output mode
  // is the console device.
  void openFile(int number, const std::string& name, FileMode mode);
  void closeFile(int number);
  void closeAllFiles();
  // The next byte of an input file, or -1 at its physical end. Ctrl-C typed
  // while a file is read breaks off as it does at the line input; other keys
  // typed meanwhile wait their turn.
  int readByte(int number);

  // Command interpreter.
  void runCommand(std::string_view commandLine);

  // Joystick. Trigger events are 0, 2, 4 and 6.
  int readStickY();
  void setTriggerEvent(int event, bool on);
  void setTriggerHandler(int event, std::function<void()> handler);

  // Program.
  void resetProgram();
  [[noreturn]] void endProgram(int status = 0);
  [[noreturn]] void fail(Failure failure, std::string where);

  // The fatal-failure report and the break report; each returns the exit status.
  int reportFatal(const FatalError& error);
  int reportBreak();

  // Makes the host show the screen now (the game is about to wait).
  void flush();

  // Views for hosts and tests.
  const CellScreen& screen() const { return screen_; }
  CursorState cursor() const { return {row_, col_, cursorVisible_}; }
  std::uint8_t colour() const { return attr_; }
  Generator& generator() { return generator_; }
  bool fileOpen(int number) const;

 private:
  struct OpenFile;
  enum class LastOp { Other, ClockRead, EmptyPoll, StickRead };

  // Delivers latched trigger presses; true when a handler ran.
  bool serviceEvents();
  void putScreenChar(std::uint8_t ch, bool keepColour);
  void lineEndOnScreen();
  void writeTo(int target, std::string_view text, bool lineEnd);
  void waitForTone();
  void sleepUntilNs(std::int64_t monotonicDeadline, bool wakeOnKey);
  std::int64_t nextTickDeadline();
  std::int64_t nextStickLook();
  OpenFile& file(int number);
  void refill(OpenFile& f);
  int createFresh(const std::string& name);
  // Takes the keys typed so far into heldKeys_; throws on Ctrl-C.
  void watchForBreak();
  void hitAnyKey();
  void echoLine(int startRow, int startCol, const std::string& typed, std::size_t oldLength);

  Host host_;
  CellScreen screen_;
  std::uint8_t attr_;
  int row_ = 1;
  int col_ = 1;
  bool cursorVisible_ = false;
  bool dirty_ = true;
  Generator generator_;
  std::int64_t toneEndNs_ = 0;
  std::array<std::unique_ptr<OpenFile>, 16> files_;
  int lastStickY_ = 0;
  std::int64_t lastTriggerTick_ = -1;
  std::uint8_t triggerOn_ = 0;
  std::uint8_t triggerLatch_ = 0;
  std::array<std::function<void()>, 4> triggerHandler_;
  LastOp lastOp_ = LastOp::Other;
  int emptyPolls_ = 0;
  bool stickInLoop_ = false;  // the polling loop also reads the stick
  std::int64_t lastClockTick_ = -1;
  bool clockWoke_ = false;  // the last clock read slept to the next tick
  // Keys typed while a file was read, as the keyboard buffer would hold them.
  static constexpr std::size_t kMaxHeldKeys = 16;
  std::deque<std::string> heldKeys_;
};

}  // namespace reelix
