// The player's own casino folder, where the game plays when the folder it is
// started in holds no wheel file (as from a desktop menu, or an installed game
// started in the home folder): the folder "reelix" in $XDG_DATA_HOME, else in
// ~/.local/share. It is made on first use with copies of the sample wheel file
// and help document; after that it is the player's, and edits there take
// effect at the next visit as always.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace reelix {

// The folder for these settings ($XDG_DATA_HOME counts only when it is an
// absolute path); empty when neither gives one.
std::filesystem::path casinoFolder(const char* xdgDataHome, const char* home);

// The folder the casino folder is made in, which must be there already: the
// $XDG_DATA_HOME or the $HOME that casinoFolder took; a home that does not
// exist is never made.
std::filesystem::path casinoBase(const char* xdgDataHome, const char* home);

enum class CasinoFolderState {
  Missing,  // it is not there and could not be made
  Made,     // made just now, with the samples
  Found,    // it was there (made by an earlier start, or by another start now)
};

// Makes the folder, with the sample files from the first of the folders that
// holds the wheel file, or completes one that lacks a sample file. Several
// starts may do this at once: the folder is built under a name of its own
// beside it and renamed into place, so that a folder that exists always holds
// its files; a start that loses the race takes the winner's folder as it is.
// A file the player has is never replaced (nor a link, nor a folder under a
// sample's name). A help document that cannot be copied (no plain file)
// leaves the folder without it. `error` says why the folder is missing, or,
// when it is there but lacks a sample, why.
CasinoFolderState makeCasinoFolder(const std::filesystem::path& folder,
                                   const std::vector<std::filesystem::path>& sampleFolders,
                                   std::string& error);

}  // namespace reelix
