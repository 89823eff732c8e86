// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/play_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "app/casino_folder.h"

namespace reelix {

namespace fs = std::filesystem;

PlayFolder enterPlayFolder(const char* xdgDataHome, const char* home,
                           const std::vector<fs::path>& samples) {
  PlayFolder play;
  // Anything of that name (a link to nothing too) says this is the folder
  // the player meant.
  struct stat st {};
  if (::lstat("sltwheel.dat", &st) == 0) return play;
  const std::string here = "; the game played in the folder it was started in";
  const fs::path folder = casinoFolder(xdgDataHome, home);
  if (folder.empty()) {
    play.notes.push_back(
        "reelix: no casino folder, as neither XDG_DATA_HOME nor HOME is an absolute path" + here);
    return play;
  }
  // A home (or data home) that is not there is never made: the folder is
  // made only inside one that is.
  if (struct stat base{}; ::stat(folder.c_str(), &base) != 0) {
    const char* name = xdgDataHome && xdgDataHome[0] == '/' ? "XDG_DATA_HOME" : "HOME";
    const fs::path root = casinoBase(xdgDataHome, home);
    if (::stat(root.c_str(), &base) != 0 || !S_ISDIR(base.st_mode)) {
      play.notes.push_back("reelix: no casino folder, as " + std::string(name) + " (" +
                           root.string() + ") is not a folder" + here);
      return play;
    }
  }
  std::string error;
  const CasinoFolderState state = makeCasinoFolder(folder, samples, error);
  if (state == CasinoFolderState::Missing) {
    play.notes.push_back("reelix: " + error + here);
    return play;
  }
  if (::chdir(folder.c_str()) != 0) {
    play.notes.push_back("reelix: cannot enter " + folder.string() + ": " + std::strerror(errno) +
                         here);
    return play;
  }
  play.casino = folder;
  if (!error.empty()) play.notes.push_back("reelix: " + error);
  if (state == CasinoFolderState::Made)
    play.notes.push_back("reelix: made the casino folder " + folder.string() +
                         " with copies of the samples; the game plays there when the folder it "
                         "is started in has no sltwheel.dat");
  return play;
}

std::string casinoFatalNote(const PlayFolder& folder) {
  if (folder.casino.empty()) return {};
  return "reelix: the game played in its casino folder " + folder.casino.string() +
         ", as the folder it was started in has no sltwheel.dat";
}

std::vector<fs::path> sampleFolders(const std::string& installed) {
  std::vector<fs::path> folders;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    folders.push_back(self.parent_path());
    folders.push_back(self.parent_path().parent_path() / "share/games/reelix");
  }
  folders.emplace_back(installed);
  return folders;
}

}  // namespace reelix
