// The command interpreter on a terminal: the program named by COMSPEC, given
// "/C" and the command line; without COMSPEC, stand-ins for the game's own
// command lines.
#pragma once

#include <string>
#include <vector>

#include "console/host.h"
#include "hosts/terminal/terminal_host.h"

namespace reelix {

class TerminalCommands final : public CommandRunner {
 public:
  explicit TerminalCommands(TerminalHost& terminal) : terminal_(terminal) {}
  Result run(const std::string& commandLine) override;

 private:
  Result standIn(const std::string& commandLine);
  // "type reelix.doc|more": the player's pager, more, or the game's own.
  void typeHelp();
  TerminalHost& terminal_;
};

// Runs a program (no shell) with the terminal as it is and waits for it; its
// exit status (-1 when a signal ended it) goes to exitStatus when given.
CommandRunner::Result runExternal(const std::vector<std::string>& argv, int* exitStatus = nullptr);
// The program and arguments that run the pager setting, a shell command line
// such as "less -R", given the file to show after them; "more" when it is
// unset or empty.
std::vector<std::string> pagerCommand(const char* pager);

}  // namespace reelix
