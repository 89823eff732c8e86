// SPDX-License-Identifier: GPL-2.0-or-later
// The folder a game plays in, on every host: the folder it was started in
// when that holds a wheel file, and otherwise the player's casino folder, made
// (or completed) with the samples. The entrance writes smile.bat in the folder
// played in, so it is never left in a folder the player did not choose.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace reelix {

struct PlayFolder {
  // The casino folder the game plays in; empty when it plays where it was
  // started.
  std::filesystem::path casino;
  // Lines for standard error once the game has ended: the casino folder just
  // made, or why there is none.
  std::vector<std::string> notes;
};

// Enters the folder to play in (the current folder is changed to it). The
// casino folder is $XDG_DATA_HOME/reelix, else ~/.local/share/reelix; where it
// cannot be had, the game plays in the current folder as ever.
PlayFolder enterPlayFolder(const char* xdgDataHome, const char* home,
                           const std::vector<std::filesystem::path>& sampleFolders);

// The line that goes with a fatal failure in the casino folder (empty when
// the game played where it was started).
std::string casinoFatalNote(const PlayFolder& folder);

// Where the sample files may be: beside the program (a build tree), in the
// games folder of the tree the program stands in (an installation moved or
// unpacked elsewhere), then where they are installed.
std::vector<std::filesystem::path> sampleFolders(const std::string& installed);

}  // namespace reelix
