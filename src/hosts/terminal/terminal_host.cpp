#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "console/pc_clock.h"
#include "console/steady_clock.h"
#include "hosts/terminal/terminal_signals.h"

namespace reelix {

using namespace terminal_signals;

namespace {

// How long the end of a sleep with nothing to read counts as a look at the
// terminal.
constexpr std::int64_t kFreshLookNs = 1'000'000;
// How many sleeps in a row may end "interrupted" with no signal of ours seen
// before the kernel's sleep in the epoll set counts as refused.
constexpr int kBareInterruptsAllowed = 16;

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
  copyInto(g.leaveSynchronized, g.leaveSynchronizedLength, kEndSynchronized + settings.leave);
  g.synchronized = 0;
  g.alternateLength = std::min(settings.alternate.size(), sizeof g.alternate);
  std::memcpy(g.alternate, settings.alternate.data(), g.alternateLength);
  g.jobControl = ::tcgetpgrp(fd) == ::getpgrp();

  std::unique_ptr<TerminalHost> host(new TerminalHost(fd, std::move(settings)));
  installHandlers();
  std::set_terminate(onTerminate);
  static const bool leaveAtExit = std::atexit(leaveNow) == 0;
  (void)leaveAtExit;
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
  return steadyNowNs();
}

std::int64_t TerminalHost::timeOfDayNs() {
  return pcclock::localTimeOfDayNs();
}

bool TerminalHost::blinkOn() const {
  return (steadyNowNs() / FrameWriter::kBlinkPhaseNs) % 2 == 0;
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
    // a call it does not know (EPERM rather than ENOSYS, or even EINTR with
    // no signal behind it): there the set is polled.
    const timespec* limit = timeoutNs == INT64_MAX ? nullptr : &ts;
    epoll_event ev[2];
    n = -1;
    if (epollSleeps_) {
      const sig_atomic_t signalsBefore = g.signalsSeen;
      n = ::epoll_pwait2(watch_, ev, 2, limit, nullptr);
      if (n >= 0 || g.signalsSeen != signalsBefore) {
        bareInterrupts_ = 0;
      } else if (errno != EINTR || ++bareInterrupts_ > kBareInterruptsAllowed) {
        epollSleeps_ = false;
      }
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
    if (overlay_.up()) {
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
  if (!haveModel_ || inCommand_ || overlay_.up()) return;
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
      writer_.frame(overlay_.text().screen(), overlay_.text().cursor(), blinkOn(), rows_);
  if (!out.empty()) writeOut(out);
}

void TerminalHost::standInText(std::string_view cp437) {
  overlay_.text().write(cp437);
  writeOut(cp437);
}

void TerminalHost::standInClear() {
  overlay_.text().clear();
  writeOut("\x1b[0m\x1b[H\x1b[2J");
}

void TerminalHost::present(const CellScreen& screen, CursorState cursor) {
  // A command's output stays until the game shows something new.
  const bool covered = overlay_.up();
  if (!overlay_.gameShows(screen, cursor)) return;
  if (covered) writer_.invalidate();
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
  if (!overlay_.up()) {
    overlay_.beginCommand();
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
  writer_.invalidate();
  writeOut(cursor_.visible ? settings_.caps.showCursor : settings_.caps.hideCursor);
}

}  // namespace reelix
