// The terminal host: the terminal's settings, signals, probe, frame writer and key decoder.
// The real host: the controlling terminal, drawn with our own diffing writer,
// read through the key decoder, with the steady clock and the local time of day.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "commands/pager.h"
#include "console/cell_screen.h"
#include "console/host.h"
#include "hosts/terminal/frame_writer.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/terminal_settings.h"

namespace reelix {

// A command is run as a shell runs a job. Where the game has the terminal in
// the foreground, the command gets a process group of its own and the terminal
// while it runs: the terminal's keys (Ctrl-C, Ctrl-Z) and resizes are its.
// In the child, between fork and exec: joins that group.
void joinCommandGroup();
// In the game, once the child is forked. A signal that ends the game ends the
// command first, so that nothing is left reading the terminal.
void commandStarted(pid_t pid);
// Waits for the command to end and returns its wait status. When it stops
// (Ctrl-Z), the terminal is given back and the game's job stops; once
// continued, the command is continued too. A hang-up of the terminal ends the
// command and the game. Afterwards the terminal is the game's again.
int waitForCommand(pid_t pid);

class TerminalHost final : public Display, public KeySource, public Clock {
 public:
  // Opens the controlling terminal and takes it over. Without one, returns
  // nothing and says why.
  static std::unique_ptr<TerminalHost> open(std::string& error);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Gives the terminal back as it was found. Safe to call more than once.
  void restore();
  // The text of a fatal failure, to be shown once the terminal is restored.
  const std::string& fatalNote() const { return fatalNote_; }

  // Display
  void present(const CellScreen& screen, CursorState cursor) override;
  void bell() override;
  bool interactive() const override;
  void noteFatal(std::string_view text) override { fatalNote_ = std::string(text); }
  // KeySource
  std::optional<std::string> pollKey() override;
  // Clock
  std::int64_t monotonicNs() override;
  std::int64_t timeOfDayNs() override;
  void sleepUntil(std::int64_t monotonicDeadlineNs, bool wakeOnKey) override;
  std::int64_t nextChoreNs(std::int64_t nowNs) override;

  // A command is about to run: the terminal goes to its normal state with the
  // cursor where the game has it. What the command writes stays on the screen
  // until the game changes the screen.
  void beginCommand();
  void endCommand();
  // Writes straight to the terminal (for the commands' stand-ins).
  void writeOut(std::string_view bytes);
  // What the stand-ins show: written to the terminal and kept, so that a
  // redraw (a resize, a resume) while the game waits after them shows it again.
  void standInText(std::string_view cp437);
  void standInClear();
  // The screen as the stand-ins left it (the game's, with their text on it).
  const TextScreen& commandScreen() const { return overlay_.text(); }

 private:
  TerminalHost(int fd, TerminalSettings settings);
  void probe();
  void pump(std::int64_t timeoutNs);
  // Hands the bytes read to the key decoder; the suspend key suspends.
  void feedInput(std::string_view bytes);
  void handleSignals();
  void querySize();
  bool bigEnough() const { return cols_ >= 80 && rows_ >= 24; }
  bool blinkOn() const;
  void draw();
  void drawCommandScreen();
  void showNotice();

  int fd_;
  TerminalSettings settings_;
  FrameWriter writer_;
  KeyDecoder decoder_;
  CellScreen model_;
  CursorState cursor_;
  bool haveModel_ = false;
  bool modelBlinks_ = false;  // some cell blinks, drawn in software
  bool drawnBlinkOn_ = true;
  bool inCommand_ = false;
  // A command's output, kept while it is on the screen over the model.
  CommandOverlay overlay_;
  bool noticeShown_ = false;
  int rows_ = 25;
  int cols_ = 80;
  bool restored_ = false;
  std::string fatalNote_;
  // Until when a sleep that ended with nothing to read counts as a fresh look
  // at the terminal (steady clock; 0 when it does not).
  std::int64_t lookedUntilNs_ = 0;
  // The epoll set that watches the terminal and the signal pipe; -2 before it
  // is made, -1 where it cannot be.
  int watch_ = -2;
  // The kernel can sleep in the epoll set (epoll_pwait2).
  bool epollSleeps_ = true;
  // Sleeps in a row that ended interrupted with no signal seen.
  int bareInterrupts_ = 0;
};

}  // namespace reelix
