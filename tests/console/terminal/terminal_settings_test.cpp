/*
 * Checks how plain setting strings turn into terminal choices: whether a locale means UTF-8, how
 * blinking is done and which pager is run. Those functions take the strings as arguments, so the
 * cases need no environment variables. Only the runExternal checks go further and start real
 * programs.
 */
#include <gtest/gtest.h>

#include "console/terminal/terminal_commands.h"
#include "console/terminal/terminal_host.h"

namespace reelix {
namespace {

TEST(TerminalSettings, LocaleDecidesUtf8) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_GB.utf8", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, nullptr, false},
      {"C", nullptr, "en_US.UTF-8", false},      // LC_ALL wins
      {"", "de_DE.UTF-8", "C", true},            // an empty one does not count
      {nullptr, "POSIX", "en_US.UTF-8", false},  // LC_CTYPE before LANG
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(localeIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
}

TEST(TerminalSettings, BlinkSetting) {
  EXPECT_EQ(blinkModeFrom(nullptr), BlinkMode::Software);
  EXPECT_EQ(blinkModeFrom("software"), BlinkMode::Software);
  EXPECT_EQ(blinkModeFrom("terminal"), BlinkMode::Terminal);
  EXPECT_EQ(blinkModeFrom("none"), BlinkMode::None);
  // An unknown word gets the same default as an unset one.
  EXPECT_EQ(blinkModeFrom("sometimes"), BlinkMode::Software);
}

TEST(TerminalCommands, PagerWordsAndProgramResults) {
  EXPECT_EQ(pagerCommand(nullptr), std::vector<std::string>{"more"});
  // Blank text counts as no pager, and a run of blanks separates words without leaving an empty
  // one: two spaces before -R still give two words.
  EXPECT_EQ(pagerCommand("  "), std::vector<std::string>{"more"});
  EXPECT_EQ(pagerCommand("less  -R"), (std::vector<std::string>{"less", "-R"}));
  EXPECT_EQ(runExternal({"true"}), CommandRunner::Result::Ran);
  EXPECT_EQ(runExternal({"false"}), CommandRunner::Result::Ran);  // its own failure is not ours
  // Here the start itself fails, as the path does not exist; false above did start.
  EXPECT_EQ(runExternal({"/nonexistent/interpreter", "/C", "cls"}),
            CommandRunner::Result::CannotStart);
}

}  // namespace
}  // namespace reelix
