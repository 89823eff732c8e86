// The Windows console host: the game's screen in a console screen buffer of
// its own (the player's comes back as it was), drawn with the console's cell
// calls, the keys read as console input events, Ctrl-C as the game's Break,
// the steady clock and the local time of day.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/cell_screen.h"
#include "console/host.h"
#include "console/key_queue.h"
#include "hosts/wincon/console_cells.h"

namespace reelix {

class WinConsoleHost final : public Display, public KeySource, public Clock {
 public:
  // Takes over the console the program was started in; without one (started
  // from a desktop), returns nothing and says why.
  static std::unique_ptr<WinConsoleHost> open(std::string& error);
  ~WinConsoleHost() override;
  WinConsoleHost(const WinConsoleHost&) = delete;
  WinConsoleHost& operator=(const WinConsoleHost&) = delete;

  // Gives the console back as it was found. Safe to call more than once.
  void restore();
  const std::string& fatalNote() const { return fatalNote_; }

  // Display
  void present(const CellScreen& screen, CursorState cursor) override;
  void bell() override;
  bool interactive() const override { return interactive_; }
  void noteFatal(std::string_view text) override { fatalNote_ = std::string(text); }
  // KeySource
  std::optional<std::string> pollKey() override;
  // Clock
  std::int64_t monotonicNs() override;
  std::int64_t timeOfDayNs() override;
  void sleepUntil(std::int64_t monotonicDeadlineNs, bool wakeOnKey) override;
  std::int64_t nextChoreNs(std::int64_t nowNs) override;

 private:
  struct Handles;
  explicit WinConsoleHost(std::unique_ptr<Handles> handles);
  // Reads every waiting input event: keys into the queue, resizes redrawn.
  void readInput();
  void fitBuffer();
  void draw();
  bool blinkOn() const;
  // The console window was closed, or the player logs off: the game ends as on
  // a hang-up.
  void checkHangUp();

  std::unique_ptr<Handles> handles_;
  KeyQueue keys_;
  CellScreen model_;
  CursorState cursor_;
  bool haveModel_ = false;
  bool modelBlinks_ = false;
  bool drawnBlinkOn_ = true;
  bool interactive_ = false;
  bool restored_ = false;
  std::string fatalNote_;
  wincon::ConsoleCells cells_{};
};

}  // namespace reelix
