// The terminal host's signals and job control: the handlers, what they use,
// and the ways the terminal is given back and taken over again from anywhere,
// a handler included. Only the terminal host's own files include this.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace reelix::terminal_signals {

// Everything a signal handler needs, prepared in advance so that the handlers
// only call async-signal-safe functions.
struct SignalState {
  int fd = -1;
  int pipeRead = -1;
  int pipeWrite = -1;
  termios saved{};
  termios raw{};
  char enter[512] = {};
  std::size_t enterLength = 0;
  char leave[512] = {};
  std::size_t leaveLength = 0;
  // The same way out, ending synchronized output first, and whether it is
  // the one taken (the probe found synchronized output): both are made before
  // any handler can run, and the probe only chooses.
  char leaveSynchronized[512] = {};
  std::size_t leaveSynchronizedLength = 0;
  volatile sig_atomic_t synchronized = 0;
  // The terminal is taken over (alternate screen; raw unless a command runs).
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t inCommand = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  // Counts the signals whose handlers return (each wakes the game's sleep).
  volatile sig_atomic_t signalsSeen = 0;
  // The byte that suspends the game (the terminal's own suspend key is off
  // while the game has it), or -1 for none.
  int suspendKey = -1;
  // A command under way (its pid), or 0; its own process group, or 0 when it
  // shares the game's.
  volatile pid_t command = 0;
  volatile pid_t commandGroup = 0;
  // The game's process group has the terminal in the foreground: commands get
  // groups of their own, as a shell's jobs do.
  volatile sig_atomic_t jobControl = 0;
  // Enters the alternate screen and nothing else (empty without one).
  char alternate[64] = {};
  std::size_t alternateLength = 0;
};
extern SignalState g;

// Ends synchronized output (a frame cut off inside its brackets).
inline constexpr char kEndSynchronized[] = "\x1b[?2026l";

inline void copyInto(char (&dst)[512], std::size_t& length, const std::string& src) {
  length = std::min(src.size(), sizeof dst);
  std::memcpy(dst, src.data(), length);
}

// Writes everything, going on after interruptions.
void writeAll(int fd, const char* p, std::size_t n);
// Async-signal-safe: output stopped with Ctrl-S is started again.
void resumeOutput(int fd);
// Async-signal-safe: gives the terminal back / takes it over again.
void leaveNow();
void enterNow();
// The suspend key: the terminal is given back, then the whole job stops.
void suspendJob();
void installHandlers();
void restoreDefaultHandlers();
// For std::set_terminate: the terminal is given back before the abort.
void onTerminate();
// The terminal is gone: ends the command and the helpers and the game as a
// hang-up does.
[[noreturn]] void hangUp();

}  // namespace reelix::terminal_signals
