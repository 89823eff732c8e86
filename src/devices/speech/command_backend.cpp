#include "devices/speech/command_backend.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "console/helper_groups.h"

extern char** environ;

namespace reelix::speech {

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if (ch == ' ' || ch == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (ch == '\'') {
      std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return {};
      word.append(line.substr(i + 1, close - i - 1));
      i = close;
    } else if (ch == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) return {};
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
          ++i;
        word += line[i];
      }
    } else if (ch == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else {
      word += ch;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

CommandBackend::CommandBackend(std::vector<std::string> argv) : name_(argv.at(0)) {
  // A command that exits must not take the game with it.
  std::signal(SIGPIPE, SIG_IGN);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    failure_ =
        std::string("speech is off: no pipe for the speech command (") + std::strerror(errno) + ")";
    return;
  }
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  // Whatever the command prints would land on the game's screen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group keeps the terminal's signals away from it and lets
  // the whole of it be ended with the game; SIGPIPE back to its default.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  int rc = posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(fds[0]);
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

std::string CommandBackend::note() const {
  std::string text = failure_;
  if (dropped_ > 0) {
    if (!text.empty()) text += "; ";
    text += std::to_string(dropped_) + " utterances were dropped because the speech command \"" +
            name_ + "\" did not keep up";
  }
  return text;
}

}  // namespace reelix::speech
