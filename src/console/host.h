// The narrow interfaces through which the console layer reaches the machine.
// Game code never sees these; only the Console does. Each host (terminal,
// window, page, headless) provides one implementation of every interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cell_screen.h"

namespace reelix {

struct CursorState {
  int row = 1;
  int col = 1;
  bool visible = false;
};

// A rectangle of screen cells, rows 1 to 25 and columns 1 to 80, both ends
// included; empty (all 0) where there is none.
struct ScreenArea {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  bool operator==(const ScreenArea&) const = default;
};

// What the game's current wait takes, for a host that shows the keys that
// make sense (buttons for touch): a typed line, any key, or a few keys, each
// one character ("\r" Enter, "\x1b" Escape). Each key comes with what it does
// in the game's own words (labels, one for each key in order; one for any
// key). The joystick's trigger and its pull are offered beside keys where they
// count, the trigger with its words and the pull with the place on the screen
// where the stick is drawn (the arm), for a host that moves it by touch.
// An offer lasts exactly as long as its wait: a wait that takes no key (a
// tone, a pause) offers nothing.
struct KeyOffer {
  enum class Kind { Nothing, AnyKey, Keys, Line };
  Kind kind = Kind::Nothing;
  std::string keys;
  bool trigger = false;
  bool stick = false;
  std::vector<std::string> labels = {};
  std::string triggerLabel = {};
  ScreenArea stickArea = {};
  bool operator==(const KeyOffer&) const = default;
};

// The console's audible alert, on every host that sounds it: the PC's beep.
inline constexpr double kBellHz = 896.0;
inline constexpr std::int64_t kBellNs = 250'000'000;

// Shows the cell model.
class Display {
 public:
  virtual ~Display() = default;
  // Make the host's display show this screen. Called at every point where the
  // game waits, and only then, so a host may send just what changed.
  virtual void present(const CellScreen& screen, CursorState cursor) = 0;
  // The same, told which rows may differ from the screen this display was last
  // given (bit r - 1 for row r): a host that keeps a copy may copy only those.
  virtual void presentRows(const CellScreen& screen, CursorState cursor,
                           std::uint32_t /*changedRows*/) {
    present(screen, cursor);
  }
  // The console's audible alert.
  virtual void bell() = 0;
  // True when neither standard input nor standard output is redirected.
  virtual bool interactive() const = 0;
  // A fatal failure's text, kept to be repeated where the player can read it
  // after the display has been given back (standard error on a terminal).
  virtual void noteFatal(std::string_view) {}
  // What the wait the game is entering takes; told before every wait.
  virtual void offerKeys(const KeyOffer&) {}
};

// Keys as the PC gives them: one character, or code 0 followed by a scan code.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The oldest waiting key, or nothing. Never waits.
  virtual std::optional<std::string> pollKey() = 0;
};

// Time, and the one place where the game's thread may sleep.
class Clock {
 public:
  virtual ~Clock() = default;
  // A steady clock, in nanoseconds.
  virtual std::int64_t monotonicNs() = 0;
  // Local time of day, in nanoseconds since midnight.
  virtual std::int64_t timeOfDayNs() = 0;
  // The deadline of a sleep that only a key can end: the game's loop does
  // nothing but poll the keyboard, so no tick can change what it does.
  static constexpr std::int64_t kUntilKey = INT64_MAX;
  // Sleep until the steady clock reaches the deadline; with wakeOnKey, return
  // earlier once a key is waiting. Hosts keep their own chores (blinking,
  // resizing, reading input) going while asleep, and wake for nothing else:
  // with kUntilKey, a host with nothing to blink sleeps until the next key.
  virtual void sleepUntil(std::int64_t monotonicDeadlineNs, bool wakeOnKey) = 0;
  // When, after now, the host next wakes by itself while asleep for a chore of
  // its own that shows (a blink phase), on the steady clock; kUntilKey for
  // none. A game that must wake anyway can wake then too, at no extra cost.
  virtual std::int64_t nextChoreNs(std::int64_t /*nowNs*/) { return kUntilKey; }
};

// The PC speaker. Tones are placed on the steady clock by the console layer:
// the start of a tone that follows another is exactly that tone's end.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) = 0;
  // Silence a tone that is still sounding (and any placed after it).
  virtual void stop() = 0;
  // When the speaker next needs the game's thread for housekeeping of its own
  // (giving back a device that has been silent a while), on the steady clock;
  // Clock::kUntilKey for never. A sleeping console wakes for it and calls
  // housekeeping().
  virtual std::int64_t housekeepingDueNs() { return Clock::kUntilKey; }
  virtual void housekeeping() {}
  // A moment the game marks beside its sound, for a host that can make it
  // felt (a vibration): a win's chimes.
  enum class Cue { Win };
  virtual void cue(Cue) {}
};

// Analogue joystick A's vertical axis and the four trigger buttons
// (button 1 of A, button 1 of B, button 2 of A, button 2 of B).
class Joystick {
 public:
  virtual ~Joystick() = default;
  // A's vertical reading, 0 to 255, or nothing when the axis gives no answer.
  // A host that hears of every movement as it happens hands the positions
  // passed since the last reading on, one per call, oldest first, so that a
  // quick stroke made while the game slept is still seen whole.
  virtual std::optional<int> readStickY() = 0;
  // True while positions are waiting to be handed on by readStickY.
  virtual bool readingsWaiting() const { return false; }
  // Buttons pressed since the last call (bit i for button i, latched so that a
  // short tap is never lost), together with those held down now.
  struct Buttons {
    std::uint8_t pressed = 0;
    std::uint8_t held = 0;
  };
  virtual Buttons takeButtons() = 0;
};

// The host's command interpreter.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  enum class Result { Ran, OutOfMemory, CannotStart };
  // Runs one command line and waits for it to end.
  virtual Result run(const std::string& commandLine) = 0;
};

// Receives every text written to the console device, in order (the route to a
// speech facility), and is told whenever the game waits.
class ConsoleTextSink {
 public:
  virtual ~ConsoleTextSink() = default;
  virtual void write(std::string_view cp437Bytes) = 0;
  virtual void gameWaits() {}
  virtual void keyTaken() {}
};

// Thrown from any of a host's calls when nobody is left to play (its window
// was closed, its display lost): the console ends the game with it as a
// terminal hang-up ends it.
struct HostHangUp {};

class FileWatch;  // console/file_table.h

struct Host {
  Display& display;
  KeySource& keys;
  Clock& clock;
  Speaker& speaker;
  Joystick& joystick;
  CommandRunner& commands;
  ConsoleTextSink& consoleText;
  // Told of the files the game opens and reads, or answering for them (a
  // recording, a replay); none: the current folder's files.
  FileWatch* files = nullptr;
};

}  // namespace reelix
