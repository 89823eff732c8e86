// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/command_line.h"

#include <sys/stat.h>

#include <string_view>

namespace reelix {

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
    if (::stat((dir + "/sltwheel.dat").c_str(), &st) == 0 && S_ISREG(st.st_mode)) return dir;
  }
  return candidates.empty() ? std::string() : candidates.front();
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
      "\n"
      "At the door there is no key to leave: choose a machine, then press Ctrl-C\n"
      "at the money prompt.\n"
      "\n"
      "Settings (environment variables):\n"
      "  REELIX_SPEECH       speechd, auto or command:<command line>; unset: no speech\n"
      "  REELIX_SPEECH_RATE  speech-dispatcher's rate, -100 to 100\n"
      "  REELIX_SPEECH_TEXT  raw: texts as shown; unset: money and numbers in words\n"
      "  REELIX_BLINK        software (the default), terminal or none\n"
      "  REELIX_COLOURS      terminal: the terminal's 16 colours, never 24-bit ones\n"
      "  REELIX_AUDIO        none: no sound; on: sound, and say why when there is none\n"
      "  REELIX_VOLUME       loudness, 0 to 100 (default 35)\n"
      "  COMSPEC             a command interpreter given /C and the game's commands\n"
      "  PAGER               the shell command that pages the help document (more)\n"
      "  NO_COLOR            set and not empty: draw without colour\n"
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
