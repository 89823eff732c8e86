// The speech command on Windows: started once, each utterance a line on its
// standard input, ended with the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "devices/speech/command_backend.h"
#include "devices/speech/speech_sink.h"
#include "support/temp_folder.h"

namespace reelix::speech {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(WindowsSpeechCommand, EachUtteranceIsALineOnItsInput) {
  if (!programInstalled("cmd")) GTEST_SKIP() << "no cmd.exe here";
  const std::filesystem::path dir = makeTempFolder("reelix-speech");
  const std::string heard = (dir / "heard.txt").string();
  {
    CommandBackend command({"cmd", "/c", "more > " + heard});
    command.say("You now have $5.00");
    command.say("Pays $0");
    EXPECT_EQ(command.note(), "");
  }
  // The end of its input ends the command, which has written what it heard.
  const std::string text = contents(heard);
  EXPECT_NE(text.find("You now have $5.00"), std::string::npos) << text;
  EXPECT_NE(text.find("Pays $0"), std::string::npos) << text;
  std::filesystem::remove_all(dir);
}

TEST(WindowsSpeechCommand, AProgramThatIsNotThereIsSaid) {
  EXPECT_FALSE(programInstalled("no-such-speech-program"));
  CommandBackend command({"no-such-speech-program"});
  command.say("Hello");
  EXPECT_NE(command.note().find("could not be started"), std::string::npos) << command.note();
}

}  // namespace
}  // namespace reelix::speech
