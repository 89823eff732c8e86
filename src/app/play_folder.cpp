// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/play_folder.h"

#include <system_error>

#include "app/casino_folder.h"
#include "app/note_text.h"
#include "platform/process.h"

namespace reelix {

namespace fs = std::filesystem;

// play.casino is set only once the current folder has really been changed. The early returns leave
// it empty, and casinoFatalNote() takes that to mean that the game plays where it was started.
PlayFolder enterPlayFolder(const char* xdgDataHome, const char* home,
                           const std::vector<fs::path>& samples) {
  PlayFolder play;
  // Anything of that name (a link to nothing too) says this is the folder
  // the player meant.
  std::error_code ec;
  // The name is relative, so this must come before current_path() changes the folder. A lookup
  // that fails for another reason gives a status exists() counts as absent, and the casino folder
  // is tried.
  if (fs::exists(fs::symlink_status("sltwheel.dat", ec))) return play;
  const std::string here = "; the game played in the folder it was started in";
  const fs::path folder = casinoFolder(xdgDataHome, home);
  if (folder.empty()) {
    play.notes.push_back(
        "reelix: no casino folder, as neither XDG_DATA_HOME nor HOME is an absolute path" + here);
    return play;
  }
  // A home (or data home) that is not there is never made: the folder is
  // made only inside one that is.
  if (std::error_code none; !fs::exists(folder, none)) {
    // Picks the name for the note only: a relative XDG_DATA_HOME such as "data" does not count, so
    // the note then names HOME.
    const char* name = xdgDataHome && xdgDataHome[0] == '/' ? "XDG_DATA_HOME" : "HOME";
    const fs::path root = casinoBase(xdgDataHome, home);
    if (!fs::is_directory(root, none)) {
      play.notes.push_back("reelix: no casino folder, as " + std::string(name) + " (" +
                           pathText(root) + ") is not a folder" + here);
      return play;
    }
  }
  std::string error;
  // The error text can be filled even when the state is not Missing, so the state alone decides
  // whether to go on.
  const CasinoFolderState state = makeCasinoFolder(folder, samples, error);
  if (state == CasinoFolderState::Missing) {
    play.notes.push_back("reelix: " + error + here);
    return play;
  }
  if (fs::current_path(folder, ec); ec) {
    play.notes.push_back("reelix: cannot enter " + pathText(folder) + ": " + ec.message() + here);
    return play;
  }
  play.casino = folder;
  // Here the folder is usable in spite of the error, so the note leaves out the ending about
  // playing where it was started.
  if (!error.empty()) play.notes.push_back("reelix: " + error);
  if (state == CasinoFolderState::Made)
    play.notes.push_back("reelix: made the casino folder " + pathText(folder) +
                         " with copies of the samples; the game plays there when the folder it "
                         "is started in has no sltwheel.dat");
  return play;
}

std::string casinoFatalNote(const PlayFolder& folder) {
  if (folder.casino.empty()) return {};
  return "reelix: the game played in its casino folder " + pathText(folder.casino) +
         ", as the folder it was started in has no sltwheel.dat";
}

std::vector<fs::path> sampleFolders(const std::string& installed) {
  std::vector<fs::path> folders;
  const fs::path self = platform::programPath();
  // When the program's own path is unknown, the installed folder is the only candidate.
  if (!self.empty()) {
    folders.push_back(self.parent_path());
    // A program at /opt/x/bin/reelix gives /opt/x/share/games/reelix.
    folders.push_back(self.parent_path().parent_path() / "share/games/reelix");
  }
  folders.emplace_back(installed);
  return folders;
}

}  // namespace reelix
