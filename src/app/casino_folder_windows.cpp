// SPDX-License-Identifier: GPL-2.0-or-later
// The casino folder on Windows: "Reelix" in the player's local application
// data (%LOCALAPPDATA%), since the program's own folder under Program Files
// cannot be written by players. The first argument is that folder in UTF-8;
// the paths are wide strings throughout.
#include <windows.h>

#include <string>
#include <system_error>

#include "app/casino_folder.h"
#include "app/note_text.h"

namespace reelix {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSampleFiles[] = {"sltwheel.dat", "reelix.doc"};

fs::path fromUtf8(const char* text) {
  const std::string_view s(text);
  return fs::path(std::u8string(s.begin(), s.end()));
}

const fs::path* firstWithSamples(const std::vector<fs::path>& sampleFolders) {
  std::error_code ec;
  for (const fs::path& f : sampleFolders)
    if (fs::is_regular_file(f / kSampleFiles[0], ec)) return &f;
  return nullptr;
}

// Copies in every sample file the folder lacks; a file the player has is
// never replaced. Copied whole under a name of its own first, then renamed
// into place, so that a game starting at the same time never reads half a
// file.
void complete(const fs::path& folder, const fs::path& samples, std::string& error) {
  std::error_code ec;
  for (const char* name : kSampleFiles) {
    if (fs::exists(fs::symlink_status(folder / name, ec)) || !fs::exists(samples / name, ec))
      continue;
    const fs::path partial = folder / (std::string(".") + name + ".new");
    fs::copy_file(samples / name, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec && !fs::exists(folder / name)) fs::rename(partial, folder / name, ec);
    if (ec && error.empty())
      error = "cannot copy " + pathText(samples / name) + " into " + pathText(folder) + ": " +
              ec.message();
    fs::remove(partial, ec);
  }
}

}  // namespace

fs::path casinoBase(const char* localAppData, const char*) {
  if (localAppData == nullptr || *localAppData == '\0') return {};
  const fs::path base = fromUtf8(localAppData);
  return base.is_absolute() ? base : fs::path();
}

fs::path casinoFolder(const char* localAppData, const char* unused) {
  const fs::path base = casinoBase(localAppData, unused);
  return base.empty() ? base : base / "Reelix";
}

CasinoFolderState makeCasinoFolder(const fs::path& folder,
                                   const std::vector<fs::path>& sampleFolders, std::string& error) {
  error.clear();
  std::error_code ec;
  const fs::path* samples = firstWithSamples(sampleFolders);
  if (fs::is_directory(folder, ec)) {
    if (samples) complete(folder, *samples, error);
    return CasinoFolderState::Found;
  }
  const std::string cannot = "cannot make " + pathText(folder) + ": ";
  if (fs::exists(fs::symlink_status(folder, ec))) {
    error = cannot + "a file has that name";
    return CasinoFolderState::Missing;
  }
  if (!samples) {
    error = "no sample files to make " + pathText(folder) + " with";
    return CasinoFolderState::Missing;
  }
  fs::create_directories(folder.parent_path(), ec);
  if (ec) {
    error = cannot + ec.message();
    return CasinoFolderState::Missing;
  }
  // Built under a name of this start's own, then renamed into place whole.
  fs::path partial = folder;
  partial += ".new-" + std::to_string(::GetCurrentProcessId());
  fs::remove_all(partial, ec);
  if (!fs::create_directory(partial, ec)) {
    error = cannot + (ec ? ec.message() : std::string("a file has its name"));
    return CasinoFolderState::Missing;
  }
  for (const char* name : kSampleFiles) {
    if (!fs::exists(*samples / name, ec)) continue;
    fs::copy_file(*samples / name, partial / name, ec);
    if (ec) {
      error = "cannot copy " + pathText(*samples / name) + " into " + pathText(folder) + ": " +
              ec.message();
      fs::remove_all(partial, ec);
      return CasinoFolderState::Missing;
    }
  }
  fs::rename(partial, folder, ec);
  if (!ec) return CasinoFolderState::Made;
  const std::string renameError = ec.message();
  fs::remove_all(partial, ec);
  // Another start was first: its folder is whole, and it is the one played in.
  if (fs::is_directory(folder, ec)) {
    complete(folder, *samples, error);
    return CasinoFolderState::Found;
  }
  error = cannot + renameError;
  return CasinoFolderState::Missing;
}

}  // namespace reelix
