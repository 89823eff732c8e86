/*
 * Checks how the terminal host's settings are derived from text values: UTF-8 from the locale,
 * colour depth, blink mode and the pager command, and how outside programs are run. The settings
 * tests loop over tables in which null means a variable that is not set. The locale test has to
 * change the environment of the whole process, so a guard object restores it; the other settings
 * are passed in as arguments. The command tests start real programs, such as cat and true.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "hosts/terminal/terminal_commands.h"
#include "hosts/terminal/terminal_host.h"

namespace reelix {
namespace {

// The locale variables as given, and the program's character type put back
// afterwards.
class LocaleVariables {
 public:
  // A null locale name only asks for the current one. The answer is copied into a string, since a
  // later setlocale call may overwrite it; the variables' values are copied for the same reason,
  // before set changes them.
  LocaleVariables() : ctype_(std::setlocale(LC_CTYPE, nullptr)) {
    for (const char* name : kNames)
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
  }
  // Clears all three names first, because saved_ lists only those that were set at the start: one
  // that was missing then must be missing again.
  ~LocaleVariables() {
    for (const char* name : kNames) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    std::setlocale(LC_CTYPE, ctype_.c_str());
  }
  // Null removes a variable while an empty string sets it to nothing, two cases the table tells
  // apart. The values are paired with kNames by index, so both must keep the same order.
  void set(const char* lcAll, const char* lcCtype, const char* lang) {
    const char* values[] = {lcAll, lcCtype, lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i] != nullptr) {
        ::setenv(kNames[i], values[i], 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string ctype_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(TerminalSettings, LocaleDecidesUtf8) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "C.utf8", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, nullptr, false},
      {"C", nullptr, "C.UTF-8", false},          // LC_ALL wins
      {"", "C.UTF-8", "C", true},                // an empty one does not count
      {nullptr, "POSIX", "C.UTF-8", false},      // LC_CTYPE before LANG
      {nullptr, nullptr, "xx_YY.UTF-8", false},  // named so, but not installed
  };
  // Made before the first case, so that it saves the untouched values, and kept until the loop is
  // over.
  LocaleVariables variables;
  for (const auto& c : cases) {
    variables.set(c.lcAll, c.lcCtype, c.lang);
    EXPECT_EQ(localeIsUtf8(), c.utf8)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

// The setting "terminal" beats both other signs of true colour. The match is exact: "Terminal"
// with "24bit" still gives true colour.
TEST(TerminalSettings, TrueColourWhereTheTerminalSaysSo) {
  struct Case {
    const char* reelixColours;
    const char* colorTerm;
    bool rgbCapability;
    bool trueColour;
  };
  const Case cases[] = {
      {nullptr, nullptr, false, false},
      {nullptr, "truecolor", false, true},
      {nullptr, "24bit", false, true},
      {nullptr, "yes", false, false},
      {nullptr, "", false, false},
      {nullptr, nullptr, true, true},
      {"terminal", "truecolor", true, false},
      {"vga", nullptr, false, false},  // not understood: the default
      {"Terminal", "24bit", false, true},
      {"", "24bit", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trueColourFrom(c.reelixColours, c.colorTerm, c.rgbCapability), c.trueColour)
        << (c.reelixColours ? c.reelixColours : "-") << " " << (c.colorTerm ? c.colorTerm : "-")
        << " " << c.rgbCapability;
  }
}

// Only the exact words "terminal" and "none" leave software blinking; null, empty and unknown
// words such as "off" all fall back to it.
TEST(TerminalSettings, BlinkSetting) {
  struct Case {
    const char* value;
    BlinkMode mode;
  } cases[] = {
      {nullptr, BlinkMode::Software},     {"", BlinkMode::Software},
      {"software", BlinkMode::Software},  {"terminal", BlinkMode::Terminal},
      {"none", BlinkMode::None},          {"off", BlinkMode::Software},
      {"sometimes", BlinkMode::Software},
  };
  for (const Case& c : cases)
    EXPECT_EQ(blinkModeFrom(c.value), c.mode) << (c.value ? c.value : "-");
}

TEST(TerminalCommands, PagerIsAShellCommandLine) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "reelix-pager-XXXXXX").string();
  // mkdtemp writes the folder's real name over the X characters, so the path is taken from pattern
  // only afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string doc = (dir / "the help.doc").string();
  // The unnamed stream is closed at the end of this statement, so the text is on file before the
  // pager reads it.
  std::ofstream(doc) << "page one\n";
  // A redirection and a blank in the file's name: only a shell gets both right.
  const std::string copy = (dir / "copy").string();
  std::vector<std::string> argv = pagerCommand(("cat >'" + copy + "'").c_str());
  // The document goes in as an argument of its own, which keeps the blank in its name from
  // splitting it.
  argv.push_back(doc);
  EXPECT_EQ(runExternal(argv), CommandRunner::Result::Ran);
  std::ifstream in(copy);
  std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(shown, "page one\n");
  fs::remove_all(dir);

  // With no pager named, or only blanks, the command is plain "more".
  EXPECT_EQ(pagerCommand(nullptr), std::vector<std::string>{"more"});
  EXPECT_EQ(pagerCommand(" \t"), std::vector<std::string>{"more"});
}

TEST(TerminalCommands, ProgramResults) {
  EXPECT_EQ(runExternal({"true"}), CommandRunner::Result::Ran);
  EXPECT_EQ(runExternal({"false"}), CommandRunner::Result::Ran);  // its own failure is not ours
  EXPECT_EQ(runExternal({"/nonexistent/interpreter", "/C", "cls"}),
            CommandRunner::Result::CannotStart);
}

}  // namespace
}  // namespace reelix
