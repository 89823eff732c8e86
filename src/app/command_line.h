// SPDX-License-Identifier: GPL-2.0-or-later
// What the program says about itself before any terminal is opened: the usage
// and the version, and where the installed sample files are.
#pragma once

#include <string>
#include <string_view>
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

// The note on leaving the door and the usage's lines for the settings, made
// from the settings table: the part both programs' usages share.
std::string doorAndSettingsUsage();

// Every setting of the table checked against the environment's value (given
// by `lookUp`, std::getenv but for tests): a line for each one not taken as
// given.
std::vector<std::string> settingNotes(const char* (*lookUp)(const char*));

// The settings table as the documents show it: the rows of the manual page's
// ENVIRONMENT section, and the README's table.
std::string settingsManText();
std::string settingsReadmeText();

// The markers around the generated parts of the documents.
constexpr const char* kManSettingsBegin = ".\\\" settings: begin\n";
constexpr const char* kManSettingsEnd = ".\\\" settings: end\n";
constexpr const char* kReadmeSettingsBegin = "<!-- settings: begin -->\n";
constexpr const char* kReadmeSettingsEnd = "<!-- settings: end -->\n";

// Puts `content` between the two marker lines of the document; false when
// the document lacks them.
bool putBetweenMarkers(std::string& document, std::string_view begin, std::string_view end,
                       std::string_view content);
std::string versionText(const std::string& version);

}  // namespace reelix
