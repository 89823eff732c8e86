/*
 * Exercises what is settled before a game begins: how the arguments are read, which folder the
 * samples come from, and what the usage and version texts say. The tests call the functions
 * directly and share no state. Just one of them touches the disk, in a temporary folder that it
 * makes first and removes at its end.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace reelix {
namespace {

TEST(CommandLine, OnlyHelpAndVersionAreRead) {
  struct Case {
    std::vector<const char*> args;
    CommandLineRequest request;
  };
  // With both requests present Version is expected, the one given first; near misses such as
  // "-help" and "--helpful" must start the game.
  const Case cases[] = {
      {{}, CommandLineRequest::Play},
      {{"--help"}, CommandLineRequest::Help},
      {{"--version"}, CommandLineRequest::Version},
      {{"nickel", "--help"}, CommandLineRequest::Help},  // others are ignored
      {{"--version", "--help"}, CommandLineRequest::Version},
      {{"-help", "--helpful", "help", "-v"}, CommandLineRequest::Play},
  };
  for (const auto& c : cases) {
    // Built as main receives it: the program name first, a null pointer last, and the count
    // without that null. The arguments "nickel" and "--help" make four entries and a count of 3.
    std::vector<const char*> argv{"reelix"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(nullptr);
    EXPECT_EQ(readCommandLine(static_cast<int>(argv.size()) - 1, argv.data()), c.request)
        << c.args.size() << " arguments";
  }
}

TEST(CommandLine, SamplesAreFoundInTheOldPlaceToo) {
  namespace fs = std::filesystem;
  // mkdtemp writes the name it chose over the six X's, so this string must be writable and is the
  // real path afterwards.
  std::string pattern = (fs::temp_directory_path() / "reelix-samples-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const std::string games = (root / "games/reelix").string(), old = (root / "reelix").string();
  fs::create_directories(games);
  fs::create_directories(old);
  // With no wheel file in either folder the first of the list is the answer, so the caller still
  // gets a path to name.
  EXPECT_EQ(sampleFolder({games, old}), games) << "neither holds the samples";
  std::ofstream(old + "/sltwheel.dat") << "CHERRY\r\n";
  EXPECT_EQ(sampleFolder({games, old}), old);
  fs::create_directory(games + "/sltwheel.dat");  // a folder is no wheel file
  EXPECT_EQ(sampleFolder({games, old}), old);
  // The folder has to go before a file can take its name. With a wheel file in both places, the
  // earlier entry wins.
  fs::remove(games + "/sltwheel.dat");
  std::ofstream(games + "/sltwheel.dat") << "CHERRY\r\n";
  EXPECT_EQ(sampleFolder({games, old}), games);
  fs::remove_all(root);
}

TEST(CommandLine, UsageNamesTheSamplesAndTheSettings) {
  // The space after "REELIX_SPEECH " matters: without it, "REELIX_SPEECH_RATE" alone would satisfy
  // the search.
  const std::string usage = usageText("/usr/share/games/reelix");
  for (const char* part :
       {"Usage: reelix", "cp /usr/share/games/reelix/* . && reelix", "Ctrl-C", "REELIX_SPEECH ",
        "REELIX_SPEECH_RATE", "REELIX_BLINK", "REELIX_AUDIO", "REELIX_VOLUME", "COMSPEC", "PAGER",
        "NO_COLOR", "--version", "~/.local/share/reelix",
        "--record FILE", "--replay FILE", "Escape or Q stops it", "--cast FILE",
        "Arguments other than these are ignored."})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  // Lines are measured without their line feed: 80 characters pass, 81 do not.
  for (std::size_t start = 0, end; start < usage.size(); start = end + 1) {
    end = usage.find('\n', start);
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
  }
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(versionText("1.2.3").rfind("reelix 1.2.3\n", 0), 0u);
}

}  // namespace
}  // namespace reelix
