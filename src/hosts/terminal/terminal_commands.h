// The command interpreter on a terminal: the program named by COMSPEC, given
// "/C" and the command line; without COMSPEC, stand-ins for the game's own
// command lines.
#pragma once

#include <string>
#include <vector>

#include "commands/pager.h"
#include "console/host.h"
#include "hosts/terminal/terminal_host.h"

namespace reelix {

class TerminalCommands final : public CommandRunner, private StandInScreen {
 public:
  explicit TerminalCommands(TerminalHost& terminal) : terminal_(terminal) {}
  Result run(const std::string& commandLine) override;

 private:
  // StandInScreen: the stand-ins write straight to the terminal, where a
  // pager program writes too.
  void clear() override;
  void print(std::string_view cp437) override;
  void page(std::string_view document) override;
  // "type reelix.doc|more": the player's pager, else more.
  bool pageFile(const char* name) override;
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
