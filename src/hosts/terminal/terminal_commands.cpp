#include "hosts/terminal/terminal_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace reelix {
namespace {

CommandRunner::Result resultFor(int error) {
  return error == ENOMEM || error == EAGAIN || error == E2BIG ? CommandRunner::Result::OutOfMemory
                                                              : CommandRunner::Result::CannotStart;
}

}  // namespace

std::vector<std::string> pagerCommand(const char* pager) {
  // A shell command line, as git and man take it; the file goes in as "$@".
  if (pager != nullptr && std::strspn(pager, " \t") != std::strlen(pager))
    return {"sh", "-c", std::string(pager) + " \"$@\"", "sh"};
  return {"more"};
}

CommandRunner::Result runExternal(const std::vector<std::string>& argv, int* exitStatus) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The child reports a failed exec through this pipe; it closes on success.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return resultFor(errno);
  // Like system(): the interrupt keys belong to the command while it runs, and
  // so does the suspend key (the command is waited for as a shell waits for a
  // job, and a stop of the command stops the game's job).
  struct sigaction ignore {
  }, oldInt{}, oldQuit{}, oldStop{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  ::sigaction(SIGTSTP, &ignore, &oldStop);
  pid_t pid = ::fork();
  if (pid == 0) {
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(sig, SIG_DFL);
    joinCommandGroup();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The command belongs to the game's screen: whatever of standard input,
    // output or error the player closed or redirected, it reads and writes the
    // terminal (a pager such as more takes its keys from standard error).
    int tty = ::open("/dev/tty", O_RDWR);
    if (tty >= 0) {
      for (int fd = 0; fd <= 2; ++fd)
        if (fd != tty && !::isatty(fd)) ::dup2(tty, fd);
      if (tty > 2) ::close(tty);
    }
    ::execvp(args[0], args.data());
    int e = errno;
    [[maybe_unused]] ssize_t n = ::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  int forkError = errno;
  ::close(report[1]);
  CommandRunner::Result result = CommandRunner::Result::Ran;
  if (pid < 0) {
    result = resultFor(forkError);
  } else {
    commandStarted(pid);
    int childError = 0;
    ssize_t n;
    do {
      n = ::read(report[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    int status = waitForCommand(pid);
    if (exitStatus != nullptr) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (n == static_cast<ssize_t>(sizeof childError)) result = resultFor(childError);
  }
  ::close(report[0]);
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  ::sigaction(SIGTSTP, &oldStop, nullptr);
  return result;
}

CommandRunner::Result TerminalCommands::run(const std::string& commandLine) {
  terminal_.beginCommand();
  Result result = Result::Ran;
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') {
    result = runExternal({comspec, "/C", commandLine});
  } else {
    runStandIn(commandLine, *this);
  }
  terminal_.endCommand();
  return result;
}

void TerminalCommands::clear() {
  terminal_.standInClear();
}

void TerminalCommands::print(std::string_view cp437) {
  terminal_.standInText(cp437);
}

bool TerminalCommands::pageFile(const char* name) {
  // The player's pager, else more; a shell that finds no such program says so
  // with status 127 (126: found, but it cannot run).
  std::vector<std::string> argv = pagerCommand(std::getenv("PAGER"));
  argv.emplace_back(name);
  int status = 0;
  Result r = runExternal(argv, &status);
  const bool viaShell = argv[0] == "sh";
  if (r == Result::CannotStart || (viaShell && (status == 126 || status == 127)))
    r = runExternal({"more", name});
  return r != Result::CannotStart;
}

void TerminalCommands::page(std::string_view document) {
  // Neither pager could start: the game pages the document itself, with the
  // terminal the game's while it does.
  TextScreen screen = terminal_.commandScreen();
  terminal_.endCommand();
  pageDocument(document, screen, PagerIo{terminal_, terminal_, terminal_, {}});
  terminal_.beginCommand();
}

}  // namespace reelix
