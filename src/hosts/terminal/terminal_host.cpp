#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <term.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "console/cp437.h"
#include "console/helper_groups.h"
#include "console/pc_clock.h"

// term.h defines macros named after every capability; keep them out of the way.
#undef lines
#undef columns
#undef bell

namespace reelix {
namespace {

// How long the end of a sleep with nothing to read counts as a look at the
// terminal.
constexpr std::int64_t kFreshLookNs = 1'000'000;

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
  // The terminal is taken over (alternate screen; raw unless a command runs).
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t inCommand = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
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
SignalState g;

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

void poke() {
  int saved = errno;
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
  writeBounded(g.fd, g.leave, g.leaveLength);
  ::tcsetattr(g.fd, TCSANOW, &g.saved);
}

// Async-signal-safe: take the terminal over again.
void enterNow() {
  if (g.active) return;
  ::tcsetattr(g.fd, TCSADRAIN, &g.raw);
  writeAll(g.fd, g.enter, g.enterLength);
  g.active = 1;
}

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

std::string capString(const char* name) {
  char* s = ::tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

void copyInto(char (&dst)[512], std::size_t& length, const std::string& src) {
  length = std::min(src.size(), sizeof dst);
  std::memcpy(dst, src.data(), length);
}

std::int64_t nowNs(clockid_t id) {
  timespec ts{};
  ::clock_gettime(id, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool contains(const char* s, const char* what) {
  if (s == nullptr) return false;
  std::string lower(s);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find(what) != std::string::npos;
}

// Reads the terminal's description. Without one the common ANSI forms serve.
TerminalSettings readSettings(int fd) {
  TerminalSettings s;
  const char* term = std::getenv("TERM");
  s.caps.utf8 = localeIsUtf8();
  s.caps.blink = blinkModeFrom(std::getenv("REELIX_BLINK"), s.notes);
  s.caps.linuxConsole = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  int err = 0;
  std::string smcup = "\x1b[?1049h", rmcup = "\x1b[?1049l";
  std::string rmam = "\x1b[?7l", smam = "\x1b[?7h";
  bool rgb = false;
  if (term != nullptr && *term != '\0' && ::setupterm(nullptr, fd, &err) == 0) {
    int colours = ::tigetnum(const_cast<char*>("colors"));
    s.caps.colours = colours < 0 ? 0 : colours;
    s.caps.backColourErase = ::tigetflag(const_cast<char*>("bce")) > 0;
    s.caps.eraseChars = !capString("ech").empty();
    // The single-step moves the writer uses as they are, where the description
    // names them so.
    s.caps.lineFeedDown = capString("cud1") == "\n";
    s.caps.backspaceLeft = capString("cub1") == "\b";
    smcup = capString("smcup");
    rmcup = capString("rmcup");
    rmam = capString("rmam");
    smam = capString("smam");
    if (auto v = capString("civis"); !v.empty()) s.caps.hideCursor = v;
    if (auto v = capString("cnorm"); !v.empty()) s.caps.showCursor = v;
    if (auto v = capString("clear"); !v.empty()) s.caps.clear = v;
    if (auto v = capString("bel"); !v.empty()) s.bell = v;
    if (!capString("Sync").empty()) s.caps.synchronized = true;
    // RGB is a flag in most descriptions, a number or a string in a few.
    rgb = ::tigetflag(const_cast<char*>("RGB")) > 0 || ::tigetnum(const_cast<char*>("RGB")) > 0 ||
          !capString("RGB").empty();
    // The description's padding marks ("$<5>") mean nothing to a terminal
    // emulator; drop them.
    for (std::string* str : {&smcup, &rmcup, &rmam, &smam, &s.caps.hideCursor, &s.caps.showCursor,
                             &s.caps.clear, &s.bell}) {
      std::size_t p;
      while ((p = str->find("$<")) != std::string::npos) {
        std::size_t e = str->find('>', p);
        if (e == std::string::npos) break;
        str->erase(p, e - p + 1);
      }
    }
  }
  s.caps.trueColour =
      trueColourFrom(std::getenv("REELIX_COLOURS"), std::getenv("COLORTERM"), rgb, s.notes);
  // NO_COLOR, set and not empty: drawn as on a terminal without colours.
  if (const char* v = std::getenv("NO_COLOR"); v != nullptr && *v != '\0') s.caps.colours = 0;
  s.alternate = smcup;
  s.enter = smcup + s.caps.hideCursor + rmam;
  // Without an alternate screen (the Linux console) the game's screen is
  // cleared on the way out instead.
  if (rmcup.empty()) rmcup = s.caps.clear;
  s.leave = "\x1b[?2026l\x1b[0m" + s.caps.showCursor + smam + rmcup;
  if (!s.caps.synchronized) s.leave.erase(0, 8);
  return s;
}

}  // namespace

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

namespace {

// Adds a setting's note to the others ("reelix: A; B").
void addNote(std::string& notes, const std::string& note) {
  notes += (notes.empty() ? "reelix: " : "; ") + note;
}

}  // namespace

bool trueColourFrom(const char* reelixColours, const char* colorTerm, bool rgbCapability,
                    std::string& notes) {
  if (reelixColours != nullptr && std::strcmp(reelixColours, "terminal") == 0) return false;
  if (reelixColours != nullptr && *reelixColours != '\0')
    addNote(notes, "REELIX_COLOURS=\"" + std::string(reelixColours) +
                       "\" is not terminal; the colours are the PC's where the terminal takes "
                       "24-bit colour");
  if (colorTerm != nullptr &&
      (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0)) {
    return true;
  }
  return rgbCapability;
}

BlinkMode blinkModeFrom(const char* value, std::string& notes) {
  if (value == nullptr || *value == '\0') return BlinkMode::Software;
  std::string v(value);
  if (v == "software") return BlinkMode::Software;
  if (v == "terminal") return BlinkMode::Terminal;
  if (v == "none") return BlinkMode::None;
  addNote(notes, "REELIX_BLINK=\"" + v +
                     "\" is not software, terminal or none; the game blinks the cells itself");
  return BlinkMode::Software;
}

bool localeIsUtf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = ::nl_langinfo(CODESET);
  return contains(codeset, "utf-8") || contains(codeset, "utf8");
}

namespace {

// Standard streams the player closed read and write nothing (/dev/null), so
// that nothing the game opens lands on them; the commands get the terminal in
// their place.
void fillClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::open(std::string& error) {
  fillClosedStandardStreams();
  int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0 && fd <= 2) {
    // Above the standard streams, whatever was open when the game started.
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = high;
  }
  if (fd < 0) {
    error = std::string("no terminal to play on (/dev/tty: ") + std::strerror(errno) +
            "); run reelix from a terminal";
    return nullptr;
  }
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) {
    error = std::string("cannot set up the terminal: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot set up the terminal: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  TerminalSettings settings = readSettings(fd);

  g.fd = fd;
  g.pipeRead = pipeFds[0];
  g.pipeWrite = pipeFds[1];
  g.saved = saved;
  g.raw = saved;
  // Raw input: Ctrl-C and Ctrl-\ become ordinary keys, as on the PC. The
  // suspend key is read as a byte and suspends the game once the terminal is
  // given back; SIGTSTP sent from outside still suspends it too.
  g.raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  g.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  g.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  g.raw.c_lflag |= ISIG;
  g.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  g.raw.c_cflag |= CS8;
  g.raw.c_cc[VMIN] = 1;
  g.raw.c_cc[VTIME] = 0;
  g.raw.c_cc[VINTR] = _POSIX_VDISABLE;
  g.raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  g.raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  g.suspendKey = saved.c_cc[VSUSP] == _POSIX_VDISABLE ? -1 : saved.c_cc[VSUSP];
  copyInto(g.enter, g.enterLength, settings.enter);
  copyInto(g.leave, g.leaveLength, settings.leave);
  g.alternateLength = std::min(settings.alternate.size(), sizeof g.alternate);
  std::memcpy(g.alternate, settings.alternate.data(), g.alternateLength);
  g.jobControl = ::tcgetpgrp(fd) == ::getpgrp();

  std::unique_ptr<TerminalHost> host(new TerminalHost(fd, std::move(settings)));
  installHandlers();
  std::set_terminate(onTerminate);
  std::atexit(leaveNow);
  enterNow();
  host->probe();
  host->querySize();
  return host;
}

TerminalHost::TerminalHost(int fd, TerminalSettings settings)
    : fd_(fd), settings_(settings), writer_(settings.caps), decoder_(settings.caps.utf8) {}

TerminalHost::~TerminalHost() {
  restore();
  if (watch_ >= 0) ::close(watch_);
  ::close(fd_);
  ::close(g.pipeRead);
  ::close(g.pipeWrite);
  g.pipeRead = g.pipeWrite = -1;
}

void TerminalHost::restore() {
  if (restored_) return;
  restored_ = true;
  leaveNow();
  restoreDefaultHandlers();
}

namespace {

// Finds a cursor position report (ESC [ row ; col R) in the bytes, takes it
// out and returns its column, or 0 when there is none yet.
int takePositionReport(std::string& got) {
  for (std::size_t p = got.find("\x1b["); p != std::string::npos; p = got.find("\x1b[", p + 1)) {
    std::size_t q = p + 2;
    int row = 0, col = 0;
    bool semicolon = false;
    while (q < got.size() && ((got[q] >= '0' && got[q] <= '9') || got[q] == ';')) {
      if (got[q] == ';') {
        semicolon = true;
      } else if (semicolon) {
        col = std::min(col * 10 + (got[q] - '0'), 10000);
      } else {
        row = std::min(row * 10 + (got[q] - '0'), 10000);
      }
      ++q;
    }
    if (q < got.size() && got[q] == 'R' && semicolon && row > 0 && col > 0) {
      got.erase(p, q + 1 - p);
      return col;
    }
  }
  return 0;
}

}  // namespace

void TerminalHost::probe() {
  // Asks whether synchronized output is known, then draws one shade glyph at
  // the top left and asks where the cursor went: every terminal answers that,
  // and a terminal that draws the glyph two columns wide would break the
  // cabinet's layout. Anything typed meanwhile is kept as keys.
  std::string ask = writer_.caps().synchronized ? "" : "\x1b[?2026$p";
  ask += "\x1b[H";
  if (writer_.caps().utf8) ask += cp437::utf8(176);
  ask += "\x1b[6n";
  writeOut(ask);
  std::string got;
  int col = 0;
  const std::int64_t until = monotonicNs() + 300'000'000;
  while ((col = takePositionReport(got)) == 0) {
    std::int64_t left = until - monotonicNs();
    if (left <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left / 1'000'000) + 1) <= 0) continue;
    char buf[256];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  TerminalCaps caps = writer_.caps();
  bool changed = false;
  auto report = got.find("\x1b[?2026;");
  if (report != std::string::npos) {
    auto end = got.find("$y", report);
    if (end != std::string::npos) {
      char state = got[report + 8];
      if (state == '1' || state == '2') {
        caps.synchronized = true;
        changed = true;
        settings_.leave = "\x1b[?2026l" + settings_.leave;
        copyInto(g.leave, g.leaveLength, settings_.leave);
      }
      got.erase(report, end + 2 - report);
    }
  }
  if (caps.utf8 && col == 3) {
    // Wide block glyphs: the ASCII stand-ins keep every glyph one column.
    caps.utf8 = false;
    changed = true;
  }
  feedInput(got);
  if (changed) {
    settings_.caps = caps;
    writer_ = FrameWriter(caps);
    modelBlinks_ = haveModel_ && writer_.blinksInSoftware(model_);
  }
}

void TerminalHost::querySize() {
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    rows_ = ws.ws_row;
    cols_ = ws.ws_col;
  } else {
    rows_ = 25;
    cols_ = 80;
  }
}

void TerminalHost::writeOut(std::string_view bytes) {
  writeAll(fd_, bytes.data(), bytes.size());
}

bool TerminalHost::interactive() const {
  return ::isatty(0) && ::isatty(1);
}

std::int64_t TerminalHost::monotonicNs() {
  return nowNs(CLOCK_MONOTONIC);
}

std::int64_t TerminalHost::timeOfDayNs() {
  return pcclock::localTimeOfDayNs();
}

bool TerminalHost::blinkOn() const {
  return (nowNs(CLOCK_MONOTONIC) / FrameWriter::kBlinkPhaseNs) % 2 == 0;
}

void TerminalHost::pump(std::int64_t timeoutNs) {
  // The terminal and the signal pipe are watched through an epoll set: a
  // sleep on it looks at them only when they wake it, where a poll of the
  // terminal itself would make the kernel flush its input buffer twice a sleep.
  if (watch_ == -2) {
    watch_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event in{};
    in.events = EPOLLIN;
    in.data.fd = fd_;
    epoll_event pipe{};
    pipe.events = EPOLLIN;
    pipe.data.fd = g.pipeRead;
    if (watch_ >= 0 && (::epoll_ctl(watch_, EPOLL_CTL_ADD, fd_, &in) != 0 ||
                        ::epoll_ctl(watch_, EPOLL_CTL_ADD, g.pipeRead, &pipe) != 0)) {
      ::close(watch_);
      watch_ = -1;
    }
  }
  timespec ts{};
  if (timeoutNs < 0) timeoutNs = 0;
  ts.tv_sec = static_cast<time_t>(timeoutNs / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(timeoutNs % 1'000'000'000);
  short terminal = 0, signalled = 0;
  int n;
  if (watch_ >= 0) {
    // A sleep in the epoll set itself costs the kernel less at each wake than
    // a poll of the set. Kernels before 5.11 lack it, and a sandbox may refuse
    // a call it does not know (EPERM rather than ENOSYS): there the set is polled.
    const timespec* limit = timeoutNs == INT64_MAX ? nullptr : &ts;
    epoll_event ev[2];
    n = -1;
    if (epollSleeps_) {
      n = ::epoll_pwait2(watch_, ev, 2, limit, nullptr);
      if (n < 0 && errno != EINTR) epollSleeps_ = false;
    }
    if (!epollSleeps_) {
      pollfd w{watch_, POLLIN, 0};
      n = ::ppoll(&w, 1, limit, nullptr);
      if (n > 0) n = ::epoll_wait(watch_, ev, 2, 0);
    }
    for (int i = 0; i < n; ++i) {
      short got = static_cast<short>(((ev[i].events & EPOLLIN) ? POLLIN : 0) |
                                     ((ev[i].events & EPOLLHUP) ? POLLHUP : 0) |
                                     ((ev[i].events & EPOLLERR) ? POLLERR : 0));
      (ev[i].data.fd == fd_ ? terminal : signalled) |= got;
    }
  } else {
    pollfd p[2] = {{fd_, POLLIN, 0}, {g.pipeRead, POLLIN, 0}};
    n = ::ppoll(p, 2, timeoutNs == INT64_MAX ? nullptr : &ts, nullptr);
    if (n > 0) terminal = p[0].revents, signalled = p[1].revents;
  }
  // The terminal has just been looked at: a key poll right after a sleep
  // need not look again (a key that comes meanwhile ends the next sleep at once).
  lookedUntilNs_ = n == 0 && timeoutNs > 0 ? monotonicNs() + kFreshLookNs : 0;
  if ((terminal & POLLIN) && !inCommand_) {
    char buf[4096];
    ssize_t got = ::read(fd_, buf, sizeof buf);
    if (got > 0) feedInput(std::string_view(buf, static_cast<std::size_t>(got)));
    // The end of the terminal's input, or an error reading it, is a hang-up
    // (closed terminals read so even where SIGHUP is ignored).
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) hangUp();
  }
  if (terminal & (POLLHUP | POLLERR | POLLNVAL)) hangUp();
  if (signalled & POLLIN) {
    char buf[64];
    while (::read(g.pipeRead, buf, sizeof buf) > 0) {
    }
  }
  handleSignals();
}

void TerminalHost::feedInput(std::string_view bytes) {
  for (;;) {
    std::size_t at =
        g.suspendKey < 0 ? std::string_view::npos : bytes.find(static_cast<char>(g.suspendKey));
    if (at != 0) decoder_.feed(bytes.substr(0, at), monotonicNs());
    if (at == std::string_view::npos) return;
    suspendJob();
    bytes.remove_prefix(at + 1);
  }
}

void TerminalHost::handleSignals() {
  bool again = false;
  if (g.resized) {
    g.resized = 0;
    querySize();
    again = true;
  }
  if (g.resumed) {
    g.resumed = 0;
    again = true;
  }
  if (again && !inCommand_) {
    noticeShown_ = false;
    writer_.invalidate();
    if (afterCommand_) {
      drawCommandScreen();
    } else {
      draw();
    }
  }
}

void TerminalHost::showNotice() {
  if (noticeShown_) return;
  noticeShown_ = true;
  std::string out = "\x1b[0m" + settings_.caps.clear;
  out += "Reelix needs a terminal\r\nof at least 80 columns\r\nand 24 rows.\r\nThis one is ";
  out += std::to_string(cols_) + "x" + std::to_string(rows_) + ".";
  writeOut(out);
  writer_.invalidate();
}

void TerminalHost::draw() {
  if (!haveModel_ || inCommand_ || afterCommand_) return;
  if (!bigEnough()) {
    showNotice();
    return;
  }
  noticeShown_ = false;
  drawnBlinkOn_ = blinkOn();
  std::string out = writer_.frame(model_, cursor_, drawnBlinkOn_, rows_);
  if (!out.empty()) writeOut(out);
}

void TerminalHost::drawCommandScreen() {
  if (!bigEnough()) {
    showNotice();
    return;
  }
  std::string out =
      writer_.frame(commandScreen_.screen(), commandScreen_.cursor(), blinkOn(), rows_);
  if (!out.empty()) writeOut(out);
}

void TerminalHost::standInText(std::string_view cp437) {
  commandScreen_.write(cp437);
  writeOut(cp437);
}

void TerminalHost::standInClear() {
  commandScreen_.clear();
  writeOut("\x1b[0m\x1b[H\x1b[2J");
}

void TerminalHost::present(const CellScreen& screen, CursorState cursor) {
  if (afterCommand_) {
    // The command's output stays until the game shows something new.
    if (screen == model_ && cursor.row == cursor_.row && cursor.col == cursor_.col &&
        cursor.visible == cursor_.visible)
      return;
    afterCommand_ = false;
    writer_.invalidate();
  }
  model_ = screen;
  cursor_ = cursor;
  haveModel_ = true;
  modelBlinks_ = writer_.blinksInSoftware(model_);
  handleSignals();
  while (!bigEnough()) {
    showNotice();
    pump(INT64_MAX);
  }
  draw();
}

void TerminalHost::bell() {
  writeOut(settings_.bell);
}

std::optional<std::string> TerminalHost::pollKey() {
  if (lookedUntilNs_ == 0 || monotonicNs() > lookedUntilNs_) pump(0);
  lookedUntilNs_ = 0;
  decoder_.advance(monotonicNs());
  if (modelBlinks_ && blinkOn() != drawnBlinkOn_) draw();
  return decoder_.next();
}

std::int64_t TerminalHost::nextChoreNs(std::int64_t now) {
  if (!modelBlinks_) return kUntilKey;
  return (now / FrameWriter::kBlinkPhaseNs + 1) * FrameWriter::kBlinkPhaseNs;
}

void TerminalHost::sleepUntil(std::int64_t deadline, bool wakeOnKey) {
  for (;;) {
    std::int64_t now = monotonicNs();
    decoder_.advance(now);
    if (wakeOnKey && decoder_.hasKey()) return;
    if (now >= deadline) return;
    std::int64_t wake = deadline;
    const bool blinking = modelBlinks_;
    if (blinking) {
      if (blinkOn() != drawnBlinkOn_) draw();
      std::int64_t phaseEnd = (now / FrameWriter::kBlinkPhaseNs + 1) * FrameWriter::kBlinkPhaseNs;
      wake = std::min(wake, phaseEnd);
    }
    if (auto d = decoder_.deadline()) wake = std::min(wake, *d);
    pump(wake - now);
    if (blinking && blinkOn() != drawnBlinkOn_) draw();
  }
}

void TerminalHost::beginCommand() {
  draw();
  std::string out = "\x1b[0m";
  // A command that follows another one goes on where that one left the
  // cursor, as on the PC; otherwise it starts at the game's cursor.
  if (!afterCommand_) {
    commandScreen_ = TextScreen(model_, cursor_);
    int row = std::clamp(cursor_.row, 1, std::max(1, std::min(rows_, 25)));
    int col = std::clamp(cursor_.col, 1, 80);
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  }
  out += settings_.caps.showCursor;
  writeOut(out);
  inCommand_ = true;
  g.inCommand = 1;
  ::tcsetattr(fd_, TCSADRAIN, &g.saved);
}

void TerminalHost::endCommand() {
  // A command may leave output stopped (Ctrl-S) or the alternate screen (a
  // pager such as less): output goes on and the game's screen is entered again.
  resumeOutput(fd_);
  ::tcsetattr(fd_, TCSANOW, &g.raw);
  writeOut(settings_.alternate);
  // A resize while the command ran was the command's to follow; only the size
  // is taken.
  querySize();
  g.resized = 0;
  g.resumed = 0;
  g.inCommand = 0;
  inCommand_ = false;
  afterCommand_ = true;
  writer_.invalidate();
  writeOut(cursor_.visible ? settings_.caps.showCursor : settings_.caps.hideCursor);
}

}  // namespace reelix
