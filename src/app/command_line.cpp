// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "platform/settings_table.h"

namespace reelix {

// Turns the command line, the settings table and the candidate sample folders into what the
// program says about itself. main picks the sample folder first, since the usage names it, then
// lets readCommandLine choose between help, version and play. The usage, manual and README texts
// and the notes on settings each walk settingsTable() afresh, so they follow its order and a new
// row reaches them all. readCommandLine compares whole arguments without regard to the option
// before them, so "--record --help" asks for help.
CommandLineRequest readCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) break;
    std::string_view a(argv[i]);
    if (a == "--help") return CommandLineRequest::Help;
    if (a == "--version") return CommandLineRequest::Version;
  }
  return CommandLineRequest::Play;
}

std::string sampleFolder(const std::vector<std::string>& candidates) {
  for (const auto& dir : candidates) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts, while a folder or a pipe of that
    // name does not.
    if (::stat((dir + "/sltwheel.dat").c_str(), &st) == 0 && S_ISREG(st.st_mode)) return dir;
  }
  // The usage still needs a folder to name, so the first candidate stands in even if it does not
  // exist; front() must not be called on an empty list.
  return candidates.empty() ? std::string() : candidates.front();
}

namespace {

// The text in lines of at most `width` characters, the first after `first`,
// the rest after `indent` blanks.
std::string wrapped(std::string_view text, const std::string& first, std::size_t indent,
                    std::size_t width) {
  std::string out, line = first;
  const std::string pad(indent, ' ');
  std::size_t from = 0;
  bool lineEmpty = true;
  while (from < text.size()) {
    std::size_t end = text.find(' ', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(from, end - from);
    // The 1 is the blank before the word. At width 80 a line of 74 characters still takes a word
    // of 5 (74 + 1 + 5 = 80), but one of 6 goes to the next line. A word too long for a whole line
    // is not split and runs past the width.
    if (!lineEmpty && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line = pad;
      lineEmpty = true;
    }
    if (!lineEmpty) line += ' ';
    line += word;
    lineEmpty = false;
    // Steps over the blank; after the last word this lies past the end of the text, which ends the
    // loop.
    from = end + 1;
  }
  return out + line + "\n";
}

// Text for roff: hyphens as minus signs (options and numbers are typed so)
// and backslashes escaped.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

std::string settingsUsage() {
  std::string out;
  for (const Setting& s : settingsTable()) {
    std::string first = "  " + std::string(s.name);
    // Names fill a column of 22: two blanks and a name of 10 make 12 characters, padded to 22. A
    // name of 20 already makes 22, so it grows to 23, keeping one blank before the text; later
    // lines still start at 22.
    first.resize(std::max<std::size_t>(first.size() + 1, 22), ' ');
    std::string text(s.meaning);
    // Only number settings list their accepted values here; the manual text does so for settings
    // with words too, and the README for every row.
    if (s.number) text += ", " + std::string(s.accepted);
    out += wrapped(text + "; unset: " + std::string(s.defaultText), first, 22, 80);
  }
  return out;
}

}  // namespace

// Ends in the last setting's line feed, so the "\n" that usageText puts after it makes a blank
// line.
std::string doorAndSettingsUsage() {
  return "At the door there is no key to leave: choose a machine, then press Ctrl-C\n"
         "at the money prompt.\n"
         "\n"
         "Settings (environment variables; a value not taken as given is reported\n"
         "on standard error when the game ends):\n" +
         settingsUsage();
}

std::vector<std::string> settingNotes(const char* (*lookUp)(const char*)) {
  std::vector<std::string> notes;
  for (const Setting& s : settingsTable()) {
    // The temporary name string lives until the statement ends, so its pointer is valid while
    // lookUp runs. A null from lookUp, as std::getenv gives for an unset variable, goes on to
    // checkSetting as it is.
    const CheckedSetting c = checkSetting(s, lookUp(std::string(s.name).c_str()));
    if (!c.note.empty()) notes.push_back("reelix: " + c.note);
  }
  return notes;
}

std::string settingsManText() {
  std::string out;
  for (const Setting& s : settingsTable()) {
    out += ".TP\n.B " + std::string(s.name) + "\n" + roff(s.meaning) + ".\n";
    // A setting with neither words nor a number gets no "Accepted" line. The full stops are added
    // here, so the table's texts should not end in one.
    if (!s.words.empty() || s.number) out += "Accepted: " + roff(s.accepted) + ".\n";
    out += "Unset or empty: " + roff(s.defaultText) + ".\n";
  }
  return out;
}

// The texts go into the cells unescaped, so a "|" in the table's text would split a column.
std::string settingsReadmeText() {
  std::string out = "| variable | what it sets | accepted | unset or empty |\n|---|---|---|---|\n";
  for (const Setting& s : settingsTable())
    out += "| `" + std::string(s.name) + "` | " + std::string(s.meaning) + " | " +
           std::string(s.accepted) + " | " + std::string(s.defaultText) + " |\n";
  return out;
}

bool putBetweenMarkers(std::string& document, std::string_view begin, std::string_view end,
                       std::string_view content) {
  const std::size_t from = document.find(begin);
  if (from == std::string::npos) return false;
  const std::size_t inside = from + begin.size();
  // The search starts after the begin marker, so an end marker standing earlier in the document is
  // not taken.
  const std::size_t to = document.find(end, inside);
  if (to == std::string::npos) return false;
  // Both markers stay, so the same call can be repeated with newer content. Content should end in
  // a line feed, or the end marker no longer starts its own line.
  document.replace(inside, to - inside, content);
  return true;
}

std::string usageText(const std::string& samples) {
  std::string t =
      "Usage: reelix [--window] [--record FILE | --replay FILE]\n"
      "       reelix --replay FILE --cast FILE\n"
      "       reelix --help | --version\n"
      "\n"
      "A slot-machine game of the PC text console, for terminals. Choose a nickel,\n"
      "dime, quarter or silver-dollar machine at the door, say how much money you\n"
      "brought (one coin to $500) and play coin after coin: insert a coin, pull the\n"
      "arm, watch the three reels stop. Escape at the coin prompt cashes out.\n"
      "\n"
      "The game reads the wheel file sltwheel.dat and the help document reelix.doc\n"
      "from the current directory when it holds sltwheel.dat, and otherwise from\n"
      "its casino folder, $XDG_DATA_HOME/reelix or ~/.local/share/reelix, made on\n"
      "first use with copies of the samples in " +
      samples +
      ".\n"
      "To play in a folder of your own:\n"
      "  mkdir -p ~/casino && cd ~/casino\n"
      "  cp " +
      samples +
      "/* . && reelix\n"
      "\n" +
      doorAndSettingsUsage() +
      "\n"
      "  --window   play in a window of its own (also when started without a\n"
      "             terminal, as from a desktop menu)\n"
      "  --record FILE  play, and record the visit in FILE as it goes: the keys and\n"
      "             the money typed, when each was taken, the time of day, the stick,\n"
      "             the wheel file and the help document, and nothing else\n"
      "  --replay FILE  play a recorded visit again at its own pace, on the terminal\n"
      "             or in the window; Escape or Q stops it\n"
      "  --cast FILE    with --replay: write the visit as an asciicast v2 file (-:\n"
      "             standard output) instead of showing it\n"
      "  --help     show this text and exit\n"
      "  --version  show the version and exit\n"
      "Arguments other than these are ignored.\n"
      "The manual page: man 6 reelix\n";
  return t;
}

std::string versionText(const std::string& version) {
  return "reelix " + version +
         "\n"
         "Copyright (C) 2026 The Reelix developers\n"
         "License GPLv2+: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace reelix
