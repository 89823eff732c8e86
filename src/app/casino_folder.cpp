/*
 * Works out the per-user folder from two path strings, and on first use fills it with copies from
 * the first sample folder that has the required file; a folder that already exists is left as it
 * is.
 */
#include "app/casino_folder.h"

#include <system_error>

namespace reelix {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSampleFiles[] = {"sltwheel.dat", "reelix.doc"};
}

// A relative or empty value counts as unset: "/data" gives "/data/reelix", while "data" falls
// through to home, and with neither usable the path is empty.
fs::path casinoFolder(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && xdgDataHome[0] == '/') return fs::path(xdgDataHome) / "reelix";
  if (home && home[0] == '/') return fs::path(home) / ".local" / "share" / "reelix";
  return {};
}

bool makeCasinoFolder(const fs::path& folder, const std::vector<fs::path>& sampleFolders,
                      std::string& error) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  const fs::path* samples = nullptr;
  for (const fs::path& f : sampleFolders) {
    if (fs::is_regular_file(f / kSampleFiles[0], ec)) {
      samples = &f;
      break;
    }
  }
  if (!samples) {
    error = "no sample files to make " + folder.string() + " with";
    return false;
  }
  // Made under a temporary name and renamed at the end, so that a folder that
  // exists always has its files.
  const fs::path partial = folder.string() + ".new";
  // A leftover from an interrupted run would make copy_file fail, since it refuses existing
  // targets.
  fs::remove_all(partial, ec);
  if (!fs::create_directories(partial, ec) && ec) {
    error = "cannot make " + folder.string() + ": " + ec.message();
    return false;
  }
  for (const char* name : kSampleFiles) {
    // Only the first name was checked above, so the second may be absent and is skipped.
    if (!fs::exists(*samples / name, ec)) continue;
    if (!fs::copy_file(*samples / name, partial / name, ec)) {
      error = "cannot copy " + (*samples / name).string() + ": " + ec.message();
      fs::remove_all(partial, ec);
      return false;
    }
  }
  fs::rename(partial, folder, ec);
  // A failed rename still counts as success if the folder exists by now, for instance made by
  // another process.
  if (ec && !fs::is_directory(folder)) {
    error = "cannot make " + folder.string() + ": " + ec.message();
    fs::remove_all(partial, ec);
    return false;
  }
  fs::remove_all(partial, ec);
  return true;
}

}  // namespace reelix
