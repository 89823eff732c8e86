#include "hosts/terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "hosts/terminal/terminal_host.h"
#include "platform/helper_groups.h"

namespace reelix {
namespace terminal_signals {

SignalState g;

namespace {

// Every signal whose default ends the process (the real-time ones besides).
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,  SIGSEGV, SIGBUS,
                                 SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,  SIGSYS,  SIGXCPU,
                                 SIGXFSZ, SIGPIPE, SIGUSR1, SIGUSR2,  SIGALRM, SIGVTALRM,
                                 SIGPROF, SIGPWR,  SIGIO,   SIGSTKFLT};

template <typename F>
void forEachFatalSignal(F f) {
  for (int sig : kFatalSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

}  // namespace

void writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

namespace {

void poke() {
  int saved = errno;
  g.signalsSeen = g.signalsSeen + 1;
  if (g.pipeWrite >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g.pipeWrite, &c, 1);
  }
  errno = saved;
}

// Async-signal-safe: writes without ever blocking for long, for the way out
// (the terminal may have stopped reading, or output may be stopped).
void writeBounded(int fd, const char* p, std::size_t n) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  for (int waits = 0; n > 0 && waits < 20;) {
    ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, 10);
      ++waits;
    } else {
      break;
    }
  }
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags);
}

// Async-signal-safe: takes the terminal's foreground back for the game's
// process group (after a command that had it).
void takeForeground() {
  if (!g.jobControl) return;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigaddset(&block, SIGTTIN);
  ::sigprocmask(SIG_BLOCK, &block, &old);
  ::tcsetpgrp(g.fd, ::getpgrp());
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

// Async-signal-safe: hand the terminal back. Output stopped with Ctrl-S is
// started again first, and nothing here waits on a terminal that does not
// read.
void resumeOutput(int fd) {
  // TCOON alone only undoes a TCOOFF; after one, output stopped by Ctrl-S
  // starts again too.
  ::tcflow(fd, TCOOFF);
  ::tcflow(fd, TCOON);
}

void leaveNow() {
  if (!g.active) return;
  g.active = 0;
  resumeOutput(g.fd);
  if (g.synchronized) {
    writeBounded(g.fd, g.leaveSynchronized, g.leaveSynchronizedLength);
  } else {
    writeBounded(g.fd, g.leave, g.leaveLength);
  }
  ::tcsetattr(g.fd, TCSANOW, &g.saved);
}

// Async-signal-safe: take the terminal over again.
void enterNow() {
  if (g.active) return;
  ::tcsetattr(g.fd, TCSADRAIN, &g.raw);
  writeAll(g.fd, g.enter, g.enterLength);
  g.active = 1;
}

namespace {

// Async-signal-safe: ends the command under way with the game and waits a
// moment for it, so that it gives the terminal up before we restore it.
void endCommandNow(int sig) {
  pid_t child = g.command;
  if (child <= 0) return;
  g.command = 0;
  // The whole of it when it has a group of its own (a pager run by sh -c).
  const pid_t target = g.commandGroup > 0 ? -g.commandGroup : child;
  ::kill(target, sig == SIGHUP ? SIGHUP : SIGTERM);
  // A hang-up may be ignored (nohup): then it is ended as on any other signal.
  if (sig == SIGHUP) ::kill(target, SIGTERM);
  ::kill(target, SIGCONT);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    if (::waitpid(child, nullptr, WNOHANG) != 0) gone = true;
    if (!gone) {
      timespec pause{0, 10'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
  if (!gone) {
    ::kill(target, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  g.commandGroup = 0;
  takeForeground();
}

void onFatalSignal(int sig) {
  int saved = errno;
  endCommandNow(sig);
  endHelperGroups();
  leaveNow();
  // The handler was reset on entry; the signal now does what it always does.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  errno = saved;
}

void onStop(int);

// Async-signal-safe, with SIGTSTP blocked and the terminal already given back:
// stops the game (with the whole job when asked) and, once it is continued,
// takes the terminal over again if it had it.
void stopHere(bool wholeJob, bool takeBack) {
  ::signal(SIGTSTP, SIG_DFL);
  if (wholeJob) {
    ::kill(0, SIGTSTP);
  } else {
    ::raise(SIGTSTP);
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  // Continued.
  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &sa, nullptr);
  if (takeBack) enterNow();
  g.resumed = 1;
  poke();
}

// A stop sent from outside (kill -TSTP): only the game stops.
void onStop(int) {
  int saved = errno;
  bool was = g.active;
  leaveNow();
  stopHere(false, was);
  errno = saved;
}

}  // namespace

// The suspend key: the terminal is given back first, then the whole job stops,
// so that what the shell writes about the stopped job lands on its own screen.
void suspendJob() {
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &set, &old);
  bool was = g.active;
  leaveNow();
  stopHere(true, was);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

namespace {

void onContinue(int) {
  int saved = errno;
  // Stopped by something other than our own stop (SIGSTOP): the shell may
  // have reset the modes.
  if (g.active && !g.inCommand) ::tcsetattr(g.fd, TCSADRAIN, &g.raw);
  g.resumed = 1;
  poke();
  errno = saved;
}

void onChild(int) {
  poke();
}

void onResize(int) {
  g.resized = 1;
  poke();
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void installHandlers() {
  forEachFatalSignal([](int sig) {
    // A signal the caller chose to ignore (nohup, a pipe nobody reads) stays ignored.
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    install(sig, onFatalSignal, SA_RESETHAND | SA_NODEFER);
  });
  install(SIGTSTP, onStop, SA_RESTART);
  install(SIGCONT, onContinue, SA_RESTART);
  install(SIGWINCH, onResize, SA_RESTART);
  // A command that ends or stops wakes the wait for it.
  install(SIGCHLD, onChild, SA_RESTART);
}

void restoreDefaultHandlers() {
  forEachFatalSignal([](int sig) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == onFatalSignal)
      ::signal(sig, SIG_DFL);
  });
  ::signal(SIGTSTP, SIG_DFL);
  ::signal(SIGCONT, SIG_DFL);
  ::signal(SIGWINCH, SIG_DFL);
  ::signal(SIGCHLD, SIG_DFL);
}

void onTerminate() {
  leaveNow();
  std::abort();
}

// The terminal is gone (closed, or hung up): nobody is left to play. Ends the
// command and the helpers, gives back what can be given, and ends as a
// hang-up does, even where hang-ups are ignored.
[[noreturn]] void hangUp() {
  endCommandNow(SIGHUP);
  endHelperGroups();
  leaveNow();
  restoreDefaultHandlers();
  ::raise(SIGHUP);
  std::_Exit(129);
}

}  // namespace terminal_signals

using namespace terminal_signals;

void joinCommandGroup() {
  if (!g.jobControl || g.fd < 0) return;
  // Both sides do this, so the command has its group and the terminal before
  // it runs, whichever of the two gets there first.
  ::setpgid(0, 0);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &block, nullptr);
  ::tcsetpgrp(g.fd, ::getpid());
}

void commandStarted(pid_t pid) {
  if (g.jobControl && g.fd >= 0) {
    ::setpgid(pid, pid);
    g.commandGroup = pid;
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &block, &old);
    ::tcsetpgrp(g.fd, pid);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  g.command = pid;
}

namespace {

// The command has stopped (the player pressed Ctrl-Z in it). Where the game
// has the terminal: the terminal goes back to the player's modes and screen
// and the game's job stops, so that the shell takes over; once continued, the
// command gets its screen, modes and terminal back and is continued.
void commandStopped(pid_t pid) {
  if (!g.jobControl || g.commandGroup <= 0) return;
  takeForeground();
  termios commandModes{};
  const bool haveModes = ::tcgetattr(g.fd, &commandModes) == 0;
  leaveNow();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop, old;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, &old);
  ::kill(0, SIGTSTP);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  // Continued.
  ::signal(SIGTSTP, SIG_IGN);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &block, &old);
  if (haveModes) ::tcsetattr(g.fd, TCSANOW, &commandModes);
  writeAll(g.fd, g.alternate, g.alternateLength);
  g.active = 1;
  ::tcsetpgrp(g.fd, g.commandGroup);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  ::kill(-g.commandGroup, SIGCONT);
  (void)pid;
}

}  // namespace

int waitForCommand(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, g.fd >= 0 ? WNOHANG | WUNTRACED : 0);
    if (r == pid && WIFSTOPPED(status)) {
      commandStopped(pid);
      continue;
    }
    if (r == pid || (r < 0 && errno != EINTR)) break;
    if (r < 0) continue;
    // Asleep until the command ends or stops, or the terminal hangs up.
    pollfd p[2] = {{g.fd, 0, 0}, {g.pipeRead, POLLIN, 0}};
    if (::ppoll(p, 2, nullptr, nullptr) <= 0) continue;
    if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hangUp();
    if (p[1].revents & POLLIN) {
      char buf[64];
      while (::read(g.pipeRead, buf, sizeof buf) > 0) {
      }
      // What the pipe also carries (a resize, a resume) is the command's now.
      g.resumed = 0;
    }
  }
  g.command = 0;
  g.commandGroup = 0;
  takeForeground();
  return status;
}

}  // namespace reelix
