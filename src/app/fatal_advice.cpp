// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/fatal_advice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace reelix {
namespace {

// Chooses advice by matching the words of a fatal note: a missing wheel file, one that ended too
// soon, or a batch file that could not be written. The note's opening words and the file name must
// both match, so a change in the wording of those messages silently drops the advice. The files
// are checked again when the advice is made, by relative name, so the current folder must still be
// the one the game played in.
constexpr std::string_view kWheel = "sltwheel.dat";
constexpr std::string_view kBatch = "smile.bat";

bool startsWith(std::string_view s, std::string_view p) {
  // substr stops at the end of a shorter text, so "File" against "File not found" is simply
  // unequal.
  return s.substr(0, p.size()) == p;
}

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True when some line of the file ends in a line feed without a carriage
// return before it. Only a regular file is looked at, and only its start: a
// pipe or a device could keep the look waiting or going for ever.
bool endsLinesWithLineFeedsAlone(const std::string& path) {
  if (!isFile(path)) return false;
  std::ifstream in(path, std::ios::binary);
  char before = '\0';
  std::size_t looked = 0;
  for (std::istreambuf_iterator<char> it(in), end; it != end && looked < (1u << 20);
       ++it, ++looked) {
    // One bare line feed is enough: "A\r\nB\n" gives true at the second line. The initial '\0'
    // makes a line feed at the very start count too.
    if (*it == '\n' && before != '\r') return true;
    before = *it;
  }
  return false;
}

std::string currentFolder() {
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string(".") : here.string();
}

}  // namespace

std::string fatalAdvice(std::string_view note, const std::vector<std::string>& sampleFolders) {
  const bool aboutWheel = note.find(kWheel) != std::string_view::npos;
  if (aboutWheel && startsWith(note, "File not found")) {
    std::string advice = "reelix: the game reads sltwheel.dat from the folder it is started in";
    for (const std::string& samples : sampleFolders) {
      // An empty entry would otherwise look for the file in the root folder.
      if (samples.empty() || !isFile(samples + "/" + std::string(kWheel))) continue;
      advice += "; the sample files are in " + samples + " (cp " + samples + "/sltwheel.dat " +
                samples + "/reelix.doc .)";
      break;
    }
    return advice + "\n";
  }
  if (aboutWheel && startsWith(note, "Input past end of file")) {
    if (endsLinesWithLineFeedsAlone(std::string(kWheel)))
      return "reelix: the lines of sltwheel.dat end in a line feed alone; the game needs a "
             "carriage return and a line feed at each line end. To convert it:\n"
             "  sed -i 's/$/\\r/' sltwheel.dat\n";
    // Reached when no bare line feed was found, or when the wheel is not a regular file.
    return "reelix: sltwheel.dat needs six lines, one symbol name on each\n";
  }
  if (note.find(kBatch) != std::string_view::npos &&
      (startsWith(note, "Path/File access error") || startsWith(note, "Permission denied"))) {
    const std::string folder = currentFolder();
    std::string advice = "reelix: smile.bat cannot be written in " + folder;
    // Tells a folder closed to writing from trouble with smile.bat alone, and replaces the first
    // wording.
    if (::access(folder.c_str(), W_OK) != 0)
      advice = "reelix: the folder " + folder + " cannot be written";
    return advice +
           "; the game writes smile.bat in the folder it is started in: play in a folder of "
           "your own (mkdir -p ~/casino && cd ~/casino)\n";
  }
  return {};
}

}  // namespace reelix
