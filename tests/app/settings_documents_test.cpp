// SPDX-License-Identifier: GPL-2.0-or-later
// The settings table is what the start checks, and what --help, the manual
// page and the README say.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "app/command_line.h"
#include "platform/settings_table.h"

namespace reelix {
namespace {

std::map<std::string, std::string> fakeEnvironment;

const char* lookUp(const char* name) {
  auto it = fakeEnvironment.find(name);
  return it == fakeEnvironment.end() ? nullptr : it->second.c_str();
}

// Every setting is checked, whether or not the one it goes with is set: one
// line each, in the table's order.
TEST(SettingNotes, EverySettingCheckedWhateverElseIsSet) {
  fakeEnvironment = {{"REELIX_SPEECH_TEXT", "cooked"},
                     {"REELIX_SPEECH_RATE", "abc"},
                     {"REELIX_VOLUME", "150"},
                     {"REELIX_BLINK", "none"},
                     {"PAGER", "anything at all"}};
  const std::vector<std::string> notes = settingNotes(lookUp);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].rfind("reelix: REELIX_SPEECH_RATE=\"abc\" is not ", 0), 0u) << notes[0];
  EXPECT_EQ(notes[1].rfind("reelix: REELIX_SPEECH_TEXT=\"cooked\" is not ", 0), 0u) << notes[1];
  EXPECT_EQ(notes[2],
            "reelix: REELIX_VOLUME=\"150\" is not a whole number from 0 to 100; 100 is used "
            "instead");
  fakeEnvironment.clear();
  EXPECT_TRUE(settingNotes(lookUp).empty());
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The manual page's ENVIRONMENT rows and the README's table are the table's,
// and the usage names every setting with its default.
TEST(SettingsDocuments, MadeFromTheTable) {
  const std::string source = std::string(REELIX_TESTS_DIR) + "/..";
  const struct {
    std::string path;
    const char *begin, *end;
    std::string content;
  } documents[] = {
      {source + "/doc/reelix.6", kManSettingsBegin, kManSettingsEnd, settingsManText()},
      {source + "/README.md", kReadmeSettingsBegin, kReadmeSettingsEnd, settingsReadmeText()},
  };
  for (const auto& d : documents) {
    const std::string now = read(d.path);
    std::string made = now;
    ASSERT_TRUE(putBetweenMarkers(made, d.begin, d.end, d.content)) << d.path << " has no markers";
    EXPECT_EQ(now, made) << d.path
                         << " does not show the settings table; write it again with "
                            "build/settings_documents doc/reelix.6 README.md";
  }
  const std::string usage = usageText("/usr/share/games/reelix");
  for (const Setting& s : settingsTable()) {
    EXPECT_NE(usage.find("  " + std::string(s.name) + " "), std::string::npos) << s.name;
    EXPECT_NE(usage.find(std::string(s.defaultText.substr(0, 10))), std::string::npos) << s.name;
  }
}

}  // namespace
}  // namespace reelix
