// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/end_notes.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/fatal_advice.h"
#include "app/note_text.h"
#include "platform/process.h"

namespace reelix {

namespace {

// A fatal failure's note, and what helps to put it right. The sample files
// are looked for where they are installed, then where an installation moved
// elsewhere (or unpacked) keeps them beside the program, then in a build tree.
void printFatal(const std::string& fatal, const PlayFolder& folder, const std::string& samples) {
  printNote(fatal);
  if (std::string n = casinoFatalNote(folder); !n.empty()) printNote(n);
  std::vector<std::string> folders{samples};
  const std::filesystem::path self = platform::programPath();
  if (!self.empty()) {
    folders.push_back(pathText(self.parent_path().parent_path() / "share/games/reelix"));
    folders.push_back(pathText(self.parent_path()));
  }
  std::fputs(printableLines(fatalAdvice(fatal, folders)).c_str(), stderr);
}

}  // namespace

void printEndNotes(const EndNotes& notes, const PlayFolder& folder, const std::string& samples) {
  if (!notes.error.empty())
    printNote("reelix: " + notes.error);
  else if (!notes.fatal.empty())
    printFatal(notes.fatal, folder, samples);
  for (const std::string& line : notes.settings) printNote(line);
  for (const std::string* line : {&notes.speech, &notes.devices})
    if (!line->empty()) printNote(*line);
  for (const std::string& line : folder.notes) printNote(line);
}

}  // namespace reelix
