#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "devices/speech/command_backend.h"
#include "devices/speech/speech_sink.h"
#include "platform/helper_groups.h"

namespace reelix::speech {

bool programInstalled(const std::string& name) {
  auto runnable = [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return runnable(name);
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t colon = std::min(dirs.find(':', start), dirs.size());
    std::string dir(dirs.substr(start, colon - start));
    if (runnable((dir.empty() ? std::string(".") : dir) + "/" + name)) return true;
    start = colon + 1;
  }
  return false;
}

namespace {

// Moves a descriptor above the standard streams, which the child's own take
// the place of.
void aboveStandardStreams(int& fd) {
  if (fd > STDERR_FILENO) return;
  int high = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (high < 0) return;
  close(fd);
  fd = high;
}

// In the child: why the command could not be started, for the game.
[[noreturn]] void childFailed(int report) {
  int why = errno;
  [[maybe_unused]] ssize_t n = write(report, &why, sizeof why);
  _exit(127);
}

}  // namespace

CommandBackend::CommandBackend(std::vector<std::string> argv) : name_(argv.at(0)) {
  // A command that exits must not take the game with it.
  std::signal(SIGPIPE, SIG_IGN);

  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  // The command's input, and a pipe through which the child says why it
  // could not start the command.
  int fds[2] = {-1, -1}, report[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    failure_ =
        std::string("speech is off: no pipe for the speech command (") + std::strerror(errno) + ")";
    for (int fd : fds)
      if (fd >= 0) close(fd);
    return;
  }
  for (int* fd : {&fds[0], &fds[1], &report[0], &report[1]}) aboveStandardStreams(*fd);
  const pid_t game = getpid();
  // No signal reaches the child before it is the command.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to the command. Its own process
    // group keeps the terminal's signals away from it and lets the whole of it
    // be ended with the game; SIGPIPE back to its default. Whatever it prints
    // would land on the game's screen.
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    if (dup2(fds[0], STDIN_FILENO) < 0) childFailed(report[1]);
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0)
      childFailed(report[1]);
    if (null > STDERR_FILENO) close(null);
    // A game that is killed (SIGKILL) ends nothing itself: the kernel ends
    // the command then. A game already gone by now has missed that.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != game) _exit(127);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    execvp(args[0], args.data());
    childFailed(report[1]);
  }
  int rc = pid_ < 0 ? errno : 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(report[1]);
  close(fds[0]);
  if (pid_ > 0) {
    setpgid(pid_, pid_);
    ssize_t n;
    do {
      n = read(report[0], &rc, sizeof rc);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof rc)) rc = 0;
    if (rc != 0) waitpid(pid_, nullptr, 0);
  }
  close(report[0]);
  if (rc != 0) {
    pid_ = -1;
    close(fds[1]);
    failure_ = "speech is off: the speech command \"" + name_ + "\" could not be started (" +
               std::strerror(rc) + ")";
    return;
  }
  fd_ = fds[1];
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  // Ended with the game on every way out, a signal or a hang-up included.
  addHelperGroup(pid_);
}

CommandBackend::~CommandBackend() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pid_ <= 0) return;
  // The end of its input ends most such commands; give it a moment, then end
  // whatever is left of it.
  for (int i = 0; i < 100 && pid_ > 0; ++i) {
    reap(false);
    if (pid_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (pid_ > 0) {
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 20 && pid_ > 0; ++i) {
      reap(false);
      if (pid_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    reap(true);
  }
}

void CommandBackend::reap(bool wait) {
  if (pid_ <= 0) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
  if (r == pid_ || (r < 0 && errno == ECHILD)) {
    dropHelperGroup(pid_);
    pid_ = -1;
  }
}

void CommandBackend::lost(const std::string& why) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  pending_.clear();
  if (failure_.empty()) failure_ = why;
}

bool CommandBackend::flushPending() {
  while (!pending_.empty()) {
    ssize_t n = ::write(fd_, pending_.data(), pending_.size());
    if (n > 0) {
      pending_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return false;
    } else {
      lost("speech stopped: the speech command \"" + name_ + "\" ended or stopped reading");
      return false;
    }
  }
  return true;
}

void CommandBackend::say(const std::string& utf8Utterance) {
  if (fd_ < 0) return;
  // What is left of a long line that did not fit goes first; while any of it
  // is still waiting, new lines are dropped whole.
  if (!flushPending()) {
    if (fd_ >= 0) ++dropped_;
    return;
  }
  // The pipe takes a line of up to PIPE_BUF bytes whole or not at all; the
  // rest of a longer one waits in pending_.
  std::string line = utf8Utterance + "\n";
  ssize_t n;
  do {
    n = ::write(fd_, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    ++dropped_;
  } else if (n < 0) {
    lost("speech stopped: the speech command \"" + name_ + "\" ended or stopped reading");
  } else if (static_cast<std::size_t>(n) < line.size()) {
    pending_ = line.substr(static_cast<std::size_t>(n));
  }
}

}  // namespace reelix::speech
