// The player's own casino folder, where the game plays when it is started
// from a desktop menu (a menu gives no useful current folder): the folder
// "reelix" in $XDG_DATA_HOME, else in ~/.local/share. It is made on first use
// with copies of the sample wheel file and help document; after that it is
// the player's, and edits there take effect at the next visit as always.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace reelix {

// The folder for these settings ($XDG_DATA_HOME counts only when it is an
// absolute path); empty when neither gives one.
std::filesystem::path casinoFolder(const char* xdgDataHome, const char* home);

// Makes the folder when it does not exist, with the sample files from the first
// of the folders that holds the wheel file. True when the folder is there
// afterwards; otherwise says why.
bool makeCasinoFolder(const std::filesystem::path& folder,
                      const std::vector<std::filesystem::path>& sampleFolders, std::string& error);

}  // namespace reelix
