// Records a visit as it is played: a host that stands between the console and
// the real one, passes everything on, and writes down every answer the game
// was given (recording.h), a line at a time.
//
// The game's clock, while it is recorded, moves only when the game waits:
// between two waits the game sees the time at which the last one ended (a
// wait that reached its end ended at exactly that time). So the game's steps
// depend only on what is written down, and its replay takes every key, reading
// and file at the very step it was taken. The host's own wake-ups that show
// (its blinking) are not offered to the game, so that its waits do not depend
// on the host either.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/file_table.h"
#include "console/host.h"
#include "recording/recording.h"

namespace reelix::recording {

class Recorder final : public Display,
                       public KeySource,
                       public Clock,
                       public Speaker,
                       public Joystick,
                       public CommandRunner,
                       public ConsoleTextSink,
                       public FileWatch {
 public:
  // Each line of the recording, without its line end, as soon as it is known
  // (the version line first).
  using LineSink = std::function<void(const std::string&)>;
  Recorder(Host inner, LineSink sink);

  // The host to give the console.
  Host host();
  // The display and the command interpreter to pass on to, in place of the
  // inner host's (the game's own commands, which take their keys and their
  // time from this recorder).
  void passOn(Display& display, CommandRunner& commands);
  // Reads the help document with `read` and records what it gave.
  std::function<std::optional<std::string>()> recordHelp(
      std::function<std::optional<std::string>()> read);
  // The game has ended with this status.
  void finish(int status);

  // Display
  void present(const CellScreen& screen, CursorState cursor) override;
  void presentRows(const CellScreen& screen, CursorState cursor,
                   std::uint32_t changedRows) override;
  void bell() override { display_->bell(); }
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
  void stop() override { inner_.speaker.stop(); }
  // The moments a host makes felt (the win's chimes) are no answer to the game.
  void cue(Cue cue) override { inner_.speaker.cue(cue); }
  std::int64_t housekeepingDueNs() override;
  void housekeeping() override { inner_.speaker.housekeeping(); }
  // Joystick
  std::optional<int> readStickY() override;
  bool readingsWaiting() const override { return more_; }
  Buttons takeButtons() override;
  // CommandRunner
  Result run(const std::string& commandLine) override;
  // ConsoleTextSink
  void write(std::string_view bytes) override { inner_.consoleText.write(bytes); }
  void gameWaits() override { inner_.consoleText.gameWaits(); }
  void keyTaken() override { inner_.consoleText.keyTaken(); }
  // FileWatch
  void opened(const std::string& name, FileMode mode, std::optional<Failure> failure) override;
  void read(const std::string& name, std::optional<std::string_view> bytes) override;

 private:
  Event event(Event::Kind kind) const;
  void put(const Event& e);
  void moveTo(std::int64_t now);
  std::uint64_t digest() const { return screenDigest(shown_, shownCursor_); }

  Host inner_;
  LineSink sink_;
  Display* display_;
  CommandRunner* commands_;
  bool interactive_;
  // The inner host's steady clock when the visit began; the game's clock runs from 0.
  std::int64_t origin_;
  std::int64_t now_ = 0;
  // The time of day at 0 on the game's clock.
  std::int64_t todBase_;
  // Calls at the game's present time.
  int polls_ = 0;
  int stickReads_ = 0;
  int buttonLooks_ = 0;
  // The last wait ended early with no key taken since.
  bool woke_ = false;
  std::optional<std::optional<int>> stick_;
  bool more_ = false;
  Buttons buttons_;
  CellScreen shown_;
  const CellScreen* shownFrom_ = nullptr;
  CursorState shownCursor_;
  bool finished_ = false;
};

}  // namespace reelix::recording
