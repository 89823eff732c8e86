// SPDX-License-Identifier: GPL-2.0-or-later
// What the program says about itself before any terminal is opened: the usage
// and the version, and where the installed sample files are.
#pragma once

#include <string>
#include <vector>

namespace reelix {

enum class CommandLineRequest { Play, Help, Version };

// --help or --version anywhere on the command line (the first one wins); every
// other argument is ignored, as the game takes none.
CommandLineRequest readCommandLine(int argc, const char* const* argv);

// The folder of the installed wheel file and help document: the first of the
// candidates that holds a wheel file, else the first one.
std::string sampleFolder(const std::vector<std::string>& candidates);

std::string usageText(const std::string& samples);
std::string versionText(const std::string& version);

}  // namespace reelix
