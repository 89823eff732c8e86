#include "console/terminal/terminal_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/pager/pager.h"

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

CommandRunner::Result runExternal(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The child reports a failed exec through this pipe; it closes on success.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return resultFor(errno);
  // Like system(): the interrupt keys belong to the command while it runs.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{}, oldStop{}, dfl{};
  ignore.sa_handler = SIG_IGN;
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  ::sigaction(SIGTSTP, &dfl, &oldStop);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The command belongs to the game's screen: whatever of standard input,
    // output or error the player redirected, it reads and writes the terminal
    // (a pager such as more takes its keys from standard error).
    int tty = ::open("/dev/tty", O_RDWR);
    if (tty >= 0) {
      for (int fd = 0; fd <= 2; ++fd)
        if (!::isatty(fd)) ::dup2(tty, fd);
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
    setRunningCommand(pid);
    int childError = 0;
    ssize_t n;
    do {
      n = ::read(report[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    setRunningCommand(0);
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
  Result result;
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') {
    result = runExternal({comspec, "/C", commandLine});
  } else {
    result = standIn(commandLine);
  }
  terminal_.endCommand();
  return result;
}

CommandRunner::Result TerminalCommands::standIn(const std::string& commandLine) {
  StandInCommand command = parseStandIn(commandLine);
  switch (command.kind) {
    case StandIn::Smile:
      // The batch file sets the prompt to "ESC [0m": the terminal's colours reset.
      terminal_.writeOut("\x1b[0m");
      break;
    case StandIn::EraseSmile:
      ::unlink("smile.bat");
      break;
    case StandIn::Cls:
      terminal_.writeOut("\x1b[0m\x1b[H\x1b[2J");
      break;
    case StandIn::TypeHelp: {
      std::vector<std::string> argv = pagerCommand(std::getenv("PAGER"));
      argv.emplace_back("reelix.doc");
      Result r = runExternal(argv);
      if (r == Result::CannotStart && argv[0] != "more") r = runExternal({"more", "reelix.doc"});
      return r;
    }
    case StandIn::Echo:
      terminal_.writeOut(command.echoText + "\r\n");
      break;
    case StandIn::Other:
      break;
  }
  return Result::Ran;
}

}  // namespace reelix
