// Replays a recorded visit: a host that gives the game back every answer of the
// recording at the very step it was taken, and shows what the game draws and
// sounds on another host. At every key, stick reading and button look the
// screen must be the one the recording saw; where it is not, the replay stops.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/file_table.h"
#include "console/host.h"
#include "recording/recording.h"

namespace reelix::recording {

// The game has drawn, or asked for, something else than the recording holds.
struct ReplayMismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The player stopped the replay (stopsReplay).
struct ReplayStopped {};
// The game waits for the player where the recording ends: the replay is over.
struct ReplayEnded {};

// The keys that stop a replay on a host with a player: Escape, q and Q.
bool stopsReplay(const std::string& key);

// Where a replay goes: the display, the speaker and the console-device text of
// a host, and, to play at the game's own pace, that host's clock and keys (a
// key that stopsReplay stops it); without a clock it runs as fast as it can.
struct ReplayOutput {
  Display& display;
  Speaker& speaker;
  ConsoleTextSink& consoleText;
  Clock* pace = nullptr;
  KeySource* keys = nullptr;
};

class Replayer final : public Display,
                       public KeySource,
                       public Clock,
                       public Speaker,
                       public Joystick,
                       public CommandRunner,
                       public ConsoleTextSink,
                       public FileWatch {
 public:
  Replayer(const Recording& recording, ReplayOutput output);

  // The host to give the console.
  Host host();
  // The display and the command interpreter to pass on to, in place of the
  // output's display (the game's own commands, which take their keys and their
  // time from this replay).
  void passOn(Display& display, CommandRunner& commands);
  // The help document as the recording has it.
  std::function<std::optional<std::string>()> help();
  // The game has ended with this status: throws ReplayMismatch when the
  // recording has it end otherwise, or somewhere else.
  void finish(int status);
  // What the replay came to: the last line of the recording it replayed, and
  // whether the recording was cut off (or its visit hung up) there.
  int lastLine() const { return lastLine_; }
  bool cutOff() const;
  // The game's clock.
  std::int64_t now() const { return now_; }

  // Display
  void present(const CellScreen& screen, CursorState cursor) override;
  void presentRows(const CellScreen& screen, CursorState cursor,
                   std::uint32_t changedRows) override;
  void bell() override { output_.display.bell(); }
  bool interactive() const override { return interactive_; }
  void noteFatal(std::string_view text) override { display_->noteFatal(text); }
  void offerKeys(const KeyOffer& offer) override { display_->offerKeys(offer); }
  // KeySource
  std::optional<std::string> pollKey() override;
  // Clock
  std::int64_t monotonicNs() override { return now_; }
  std::int64_t timeOfDayNs() override;
  void sleepUntil(std::int64_t deadline, bool wakeOnKey) override;
  // Speaker
  void tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) override;
  void stop() override { output_.speaker.stop(); }
  // The moments a host makes felt (the win's chimes) are no answer to the game.
  void cue(Cue cue) override { output_.speaker.cue(cue); }
  std::int64_t housekeepingDueNs() override;
  void housekeeping() override { output_.speaker.housekeeping(); }
  // Joystick
  std::optional<int> readStickY() override;
  bool readingsWaiting() const override { return more_; }
  Buttons takeButtons() override;
  // CommandRunner
  Result run(const std::string& commandLine) override;
  // ConsoleTextSink
  void write(std::string_view bytes) override { output_.consoleText.write(bytes); }
  void gameWaits() override { output_.consoleText.gameWaits(); }
  void keyTaken() override { output_.consoleText.keyTaken(); }
  // FileWatch
  bool answers(const std::string& name, FileMode mode, std::optional<Failure>& failure) override;
  std::optional<std::string> answerRead(const std::string& name) override;

 private:
  // The events of one kind, taken in their order.
  struct Queue {
    std::vector<const Event*> events;
    std::size_t next = 0;
    const Event* head() const { return next < events.size() ? events[next] : nullptr; }
  };
  [[noreturn]] void differ(const Event* at, const std::string& why) const;
  void taken(Queue& q);
  void checkScreen(const Event& e) const;
  // The next file, help or command event, which must be of this kind.
  const Event& nextFileEvent(Event::Kind kind, const std::string& what);
  void moveTo(std::int64_t now);
  bool inputLeft() const;

  ReplayOutput output_;
  Display* display_;
  CommandRunner* commands_;
  bool interactive_;
  Queue wakes_;  // keys and wakes
  Queue sticks_;
  Queue buttonEvents_;
  Queue files_;  // opens, reads, help, commands, refusals
  Queue clocks_;
  const Event* end_ = nullptr;
  std::int64_t now_ = 0;
  std::int64_t todBase_;
  std::int64_t paceOrigin_ = 0;
  int polls_ = 0;
  int stickReads_ = 0;
  int buttonLooks_ = 0;
  std::optional<int> stick_;
  bool more_ = false;
  Buttons buttons_;
  CellScreen shown_;
  const CellScreen* shownFrom_ = nullptr;
  CursorState shownCursor_;
  int lastLine_ = 1;
};

}  // namespace reelix::recording
