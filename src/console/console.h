// The console layer: the services the game calls, and the pieces they are made of.
// The Console offers the text screen, keyboard, line input, clock, random
// numbers, tones, files, command interpreter, joystick, and resetting or
// ending the program; it reaches the machine only through the Host interfaces
// (host.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "console/cell_screen.h"
#include "console/failure.h"
#include "console/file_table.h"
#include "console/generator.h"
#include "console/host.h"
#include "console/idle_policy.h"
#include "console/trigger_events.h"

namespace reelix {

// Thrown by endProgram; the top of the program returns the status.
struct ProgramEnd {
  int status;
};

// Print target: the screen, or the number of an open output file.
inline constexpr int kScreen = 0;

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
  // What the game's wait takes, offered to the host for as long as the
  // returned object lives: the wait is written in its scope, and the offer
  // before it comes back when it ends (outside every wait: nothing).
  class OfferedWait {
   public:
    OfferedWait(const OfferedWait&) = delete;
    OfferedWait& operator=(const OfferedWait&) = delete;
    ~OfferedWait() { console_.offer_ = std::move(before_); }

   private:
    friend class Console;
    OfferedWait(Console& console, KeyOffer offer)
        : console_(console), before_(std::exchange(console.offer_, std::move(offer))) {}
    Console& console_;
    KeyOffer before_;
  };
  [[nodiscard]] OfferedWait offerKeys(KeyOffer offer) { return {*this, std::move(offer)}; }

  // Clock.
  std::string clockText();
  float clockSeconds();

  // Random numbers.
  void reseedRandom(double seed);
  float nextRandom();

  // Sound.
  void playTone(double frequencyHz, float durationTicks);
  void beep();
  // Marks the moment for a host that can make it felt (the win's chimes).
  void cue(Speaker::Cue cue);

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

  // Runs the program and returns its exit status; a host whose player is gone
  // (HostHangUp) ends it with the status of a terminal hang-up.
  int run(int (*program)(Console&));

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
  // Delivers latched trigger presses; true when a handler ran.
  bool serviceEvents();
  void putScreenChar(std::uint8_t ch, bool keepColour);
  // Each byte as putScreenChar puts it, a row's run of cells at a time.
  void putScreenText(std::string_view text, bool keepColour);
  void lineEndOnScreen();
  void writeTo(int target, std::string_view text, bool lineEnd);
  void waitForTone();
  void sleepUntilNs(std::int64_t monotonicDeadline, bool wakeOnKey);
  std::int64_t nextTickDeadline();
  std::int64_t nextStickLook();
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
  // The rows of screen_ changed since the last present (CellScreen::rowBit).
  std::uint32_t changedRows_ = CellScreen::kAllRows;
  Generator generator_;
  std::int64_t toneEndNs_ = 0;
  FileTable files_;
  int lastStickY_ = 0;
  TriggerEvents triggers_;
  IdlePolicy idle_;
  // Keys typed while a file was read, as the keyboard buffer would hold them.
  static constexpr std::size_t kMaxHeldKeys = 16;
  std::deque<std::string> heldKeys_;
  KeyOffer offer_;
};

}  // namespace reelix
