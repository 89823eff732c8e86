/*
 * Checks how a command line is split into words and how a backend pipes utterances to a child
 * process, with real shell commands at the other end. Text enters through say, directly or from a
 * GatheringSink, and cat appends it to a file that the fixture reads back. Those tests destroy the
 * backend before they read, since cat ends only when its input closes. The others start a command
 * that exits early, never reads or does not exist, and judge the outcome by note and dropped.
 */
#include "devices/speech/command_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "devices/speech/speech_sink.h"

namespace reelix::speech {
namespace {

namespace fs = std::filesystem;

// An empty pair of quotes adds nothing inside a word (c''d gives cd) but makes an empty word when
// it stands alone. An unclosed quote voids the whole line, even the good words before it, so the
// caller sees the same empty result as for a blank line.
TEST(SplitCommandLine, WordsAndQuotes) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"espeak-ng", {"espeak-ng"}},
      {"  spd-say   -e ", {"spd-say", "-e"}},
      {"tee -a transcript.txt", {"tee", "-a", "transcript.txt"}},
      {"sh -c 'cat >> \"my file\"'", {"sh", "-c", "cat >> \"my file\""}},
      {"say \"a \\\"b\\\" \\\\ c\"", {"say", "a \"b\" \\ c"}},
      {"a\\ b c''d", {"a b", "cd"}},
      {"x ''", {"x", ""}},
      {"", {}},
      {"   ", {}},
      {"sh -c 'unclosed", {}},
      {"say \"unclosed", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line;
}

class CommandBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // transcript.
    dir_ = fs::temp_directory_path() /
           ("reelix_speech_cmd_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    transcript_ = dir_ / "said.txt";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A transcript that was never created reads as no lines, the same as an empty one.
  std::vector<std::string> transcript() const {
    std::ifstream in(transcript_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> appendToTranscript() const {
    return {"sh", "-c", "cat >> '" + transcript_.string() + "'"};
  }

  fs::path dir_;
  fs::path transcript_;
};

TEST_F(CommandBackendTest, EachUtteranceIsOneLineInOrder) {
  const std::string longOne(6000, 'x');  // more than the pipe takes in one piece
  {
    CommandBackend backend(appendToTranscript());
    backend.say("You now have $ 100.00, Press Enter to insert coin");
    backend.say("Cherry");
    backend.say(longOne);
    backend.say("Pays $ 0");
    EXPECT_EQ(backend.note(), "");
  }  // the end of its input ends the command
  EXPECT_EQ(transcript(),
            (std::vector<std::string>{"You now have $ 100.00, Press Enter to insert coin", "Cherry",
                                      longOne, "Pays $ 0"}));
}

TEST_F(CommandBackendTest, ThroughTheSinkOnlyWaitsSendAndTheScreenTextIsUntouched) {
  const struct {
    SpokenText text;
    std::vector<std::string> said;
  } cases[] = {
      {SpokenText::Words, {"You now have 25 dollars", "Press number 1 to pull the arm"}},
      {SpokenText::Raw, {"You now have $ 25.00", "Press #1 to pull the arm"}},
  };
  for (const auto& c : cases) {
    // Both cases append to the same path, so the first case's lines would otherwise show up in the
    // second.
    fs::remove(transcript_);
    {
      GatheringSink sink(std::make_unique<CommandBackend>(appendToTranscript()), "", c.text);
      sink.write("You now have $");
      sink.write("\r\n");
      sink.write(" 25.00");
      sink.write("\r\n");
      sink.gameWaits();
      sink.keyTaken();
      sink.write("Press #1 to pull the arm\r\n");
      sink.gameWaits();
      // No wait follows this text, so it must be missing from the transcript even after the sink
      // is destroyed.
      sink.write("not yet\r\n");
    }
    EXPECT_EQ(transcript(), c.said);
  }
}

TEST_F(CommandBackendTest, ACommandThatEndsAtOnceStopsNothingButItself) {
  CommandBackend backend({"sh", "-c", "exit 3"});
  // Until it has gone, lines still fit in the pipe; after that they are lost,
  // and every call comes straight back.
  for (int i = 0; i < 500 && backend.note().empty(); ++i) {
    backend.say("Press Enter to insert coin or ESC to cash out");
    // 500 rounds of 10 ms allow the command about five seconds to be seen as ended before the
    // check on the note fails.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(backend.note().find("speech stopped: the speech command \"sh\" ended"),
            std::string::npos)
      << backend.note();
  // Writing to a pipe that has no reader raises SIGPIPE, which by default would end the whole test
  // process, not just this test.
  for (int i = 0; i < 100; ++i) backend.say("still playing");
  backend.cancel();
}

// The exec makes sleep take the shell's place, so the process the backend started is the sleeper
// itself and no grandchild is left running.
TEST_F(CommandBackendTest, AFullPipeDropsUtterancesInsteadOfWaiting) {
  // sleep never reads its input: the pipe fills and stays full.
  CommandBackend backend({"sh", "-c", "exec sleep 600"});
  const std::string line(200, 'y');
  for (int i = 0; i < 2000; ++i) backend.say(line);  // 400 KB, far more than a pipe holds
  // How many are dropped depends on the system's pipe size, so only the fact of a loss is checked.
  EXPECT_GT(backend.dropped(), 0u);
  EXPECT_NE(backend.note().find("utterances were dropped because the speech command \"sh\" did "
                                "not keep up"),
            std::string::npos)
      << backend.note();
}  // and the sleeping command is ended with the backend

TEST_F(CommandBackendTest, AMissingCommandIsNotedAndIgnored) {
  CommandBackend backend({"reelix-no-such-speech-command"});
  backend.say("hello");
  EXPECT_EQ(backend.note(),
            "speech is off: the speech command \"reelix-no-such-speech-command\" could "
            "not be started (No such file or directory)");
}

}  // namespace
}  // namespace reelix::speech
