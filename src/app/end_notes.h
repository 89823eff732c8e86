// SPDX-License-Identifier: GPL-2.0-or-later
// What the program says on standard error when a game has ended, once the
// terminal is back (or the window gone): never on the game's screen.
#pragma once

#include <string>
#include <vector>

#include "app/play_folder.h"

namespace reelix {

struct EndNotes {
  std::string error;                  // an unexpected error that stopped the game
  std::string fatal;                  // the fatal failure's message, as the screen showed it
  std::vector<std::string> settings;  // the settings not taken as given, a line each
  std::string speech;                 // the speech facility's line
  std::string devices;                // the sound's and the joystick's line
};

// The lines in order: what stopped the game and what helps to put it right
// (the sample files are looked for in `samples` first), then the devices,
// then the casino folder's.
void printEndNotes(const EndNotes& notes, const PlayFolder& folder, const std::string& samples);

}  // namespace reelix
