// The headless host: a virtual machine for the tests and the tools.
// A host with nothing real behind it: a virtual screen, a virtual clock that
// jumps ahead whenever the game would wait, scripted keys and joystick, and logs
// of tones, bells, commands and console-device text. Whole visits run in
// milliseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/key_queue.h"

namespace reelix {

// Thrown when the game waits for the player and the script has nothing left.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HeadlessHost final : public Display,
                           public KeySource,
                           public Clock,
                           public Speaker,
                           public Joystick,
                           public CommandRunner,
                           public ConsoleTextSink {
 public:
  HeadlessHost();
  Host host();

  // Clock. Virtual time starts at 0 on the steady clock and at 12:00:00.00.
  void setTimeOfDay(int hours, int minutes, int seconds, int hundredths = 0);
  std::int64_t now() const { return monotonic_; }

  // Keys, each a PC key: one character, or "\0" and a scan code, pressed now.
  // They wait in the host's queue of 15, and a key that finds it full is lost.
  void pushKey(std::string key);
  // Each character of the text as one key, all pressed at once.
  void type(std::string_view text);
  // Keys pressed a moment from now, once the game waits for them (after any
  // keyboard drain that comes first).
  void typeLater(std::string_view text, std::int64_t delayNs = 1'000'000);
  void pushKeyLater(std::string key, std::int64_t delayNs = 1'000'000);
  std::size_t pendingKeys() const { return keys_.size(); }
  // Runs an action once the steady clock reaches the given time.
  void at(std::int64_t monotonicNs, std::function<void()> action);
  // The player's steps: one is taken each time the game waits for the player
  // with nothing else scripted, before onIdle is asked.
  void thenStep(std::function<void()> step) { steps_.push_back(std::move(step)); }
  std::size_t pendingSteps() const { return steps_.size(); }
  // Asked whenever the game waits for the player with nothing scripted; returns
  // false when it has nothing to add, and the wait then fails the test.
  std::function<bool()> onIdle;
  // Called at the start of every sleep, told whether a key may end it.
  std::function<void(bool wakeOnKey)> onSleep;
  // Called before every tone is placed, with the count of tones so far.
  std::function<void(std::size_t)> onTone;

  // Joystick.
  void setStick(std::optional<int> y) { stick_ = y; }
  void pressButton(int button);
  void holdButton(int button, bool held);

  // Display and logs.
  bool interactiveConsole = true;
  const CellScreen& presented() const { return presented_; }
  CursorState presentedCursor() const { return presentedCursor_; }
  int presents = 0;
  int sleeps = 0;  // calls of sleepUntil
  // A chore of the host's own that shows (a blink phase) this often; 0: none.
  std::int64_t choreEveryNs = 0;
  struct ToneRecord {
    double frequency;
    std::int64_t start;
    std::int64_t end;
  };
  std::vector<ToneRecord> tones;
  std::vector<std::int64_t> bells;
  std::vector<std::int64_t> winCues;
  std::vector<std::int64_t> stops;
  std::vector<std::string> commands;
  std::string fatalNote;
  // Every console-device text, as written.
  std::string consoleText;
  // The console-device text between two waits of the game.
  std::vector<std::string> utterances;
  // Replaces the game's own stand-ins for command lines (which show nothing
  // here) when set.
  std::function<CommandRunner::Result(const std::string&)> commandHandler;
  // Fails the run when the virtual clock goes past this (a runaway loop).
  std::int64_t timeLimitNs = 48LL * 3600 * 1'000'000'000;

  // Display
  void present(const CellScreen& screen, CursorState cursor) override;
  void presentRows(const CellScreen& screen, CursorState cursor,
                   std::uint32_t changedRows) override;
  void bell() override;
  bool interactive() const override { return interactiveConsole; }
  void noteFatal(std::string_view text) override { fatalNote = std::string(text); }
  void offerKeys(const KeyOffer& offer) override { offered = offer; }
  // What the game's wait takes, as it last said.
  KeyOffer offered;
  // KeySource
  std::optional<std::string> pollKey() override;
  // Clock
  std::int64_t monotonicNs() override { return monotonic_; }
  std::int64_t timeOfDayNs() override;
  void sleepUntil(std::int64_t deadline, bool wakeOnKey) override;
  std::int64_t nextChoreNs(std::int64_t now) override {
    return choreEveryNs > 0 ? (now / choreEveryNs + 1) * choreEveryNs : kUntilKey;
  }
  // Speaker
  void tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) override;
  void stop() override { stops.push_back(monotonic_); }
  void cue(Cue) override { winCues.push_back(monotonic_); }
  // Joystick
  std::optional<int> readStickY() override { return stick_; }
  Buttons takeButtons() override;
  // CommandRunner
  Result run(const std::string& commandLine) override;
  // ConsoleTextSink
  void write(std::string_view bytes) override;
  void gameWaits() override;

 private:
  bool runDue();

  std::int64_t monotonic_ = 0;
  std::int64_t timeOfDayBase_;
  KeyQueue keys_;
  std::deque<std::function<void()>> steps_;
  std::multimap<std::int64_t, std::function<void()>> events_;
  std::optional<int> stick_;
  std::uint8_t pressed_ = 0;
  std::uint8_t held_ = 0;
  CellScreen presented_;
  // The screen presented last: only a screen presented again may be copied a
  // few rows at a time.
  const CellScreen* presentedFrom_ = nullptr;
  CursorState presentedCursor_;
  std::string pendingUtterance_;
  int idleSleeps_ = 0;
  int pressSleeps_ = 0;  // sleeps since a press that nothing took
};

}  // namespace reelix
