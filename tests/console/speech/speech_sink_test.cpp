/*
 * Checks how written text becomes speech. The sink gathers what is written, hands it to its
 * backend as one utterance when the game waits, and cancels that speech when a key is taken. The
 * first test records the backend calls directly; the others build sinks from setting strings and
 * check the note each one reports, the last through a real shell command.
 */
#include "console/speech/speech_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace reelix::speech {
namespace {

namespace fs = std::filesystem;

// Logs calls in order. The log is not owned and must outlive the sink that holds this backend, so
// the test declares it first.
struct RecordingBackend final : SpeechBackend {
  std::vector<std::string>* log;
  explicit RecordingBackend(std::vector<std::string>* l) : log(l) {}
  void say(const std::string& u) override { log->push_back("say " + u); }
  void cancel() override { log->push_back("cancel"); }
  std::string note() const override { return "it broke"; }
};

TEST(GatheringSink, OneCancelForARunOfKeysAndNoneBeforeAnythingWasSaid) {
  std::vector<std::string> log;
  GatheringSink sink(std::make_unique<RecordingBackend>(&log), "set-up note");
  sink.keyTaken();
  sink.write("You now have $\r\n");
  // Nothing has been spoken yet, so these keys cause no cancel, and the gathered text stays to be
  // joined with the next write.
  for (int i = 0; i < 26; ++i) sink.keyTaken();  // the keyboard drained before the wait
  sink.write("  7.50\r\n");
  sink.gameWaits();
  // Nothing was written since the last wait, so this one says nothing.
  sink.gameWaits();
  for (int i = 0; i < 26; ++i) sink.keyTaken();
  sink.write("Press Enter to pull the arm\r\n");
  sink.gameWaits();
  sink.keyTaken();
  EXPECT_EQ(log, (std::vector<std::string>{"say You now have $ 7.50", "cancel",
                                           "say Press Enter to pull the arm", "cancel"}));
  EXPECT_EQ(sink.note(), "reelix: set-up note; it broke");
}

TEST(MakeSpeechSink, SettingsThatSpeakNothing) {
  const struct {
    const char* setting;
    const char* rate;
    const char* note;
  } cases[] = {
      {nullptr, nullptr, ""},
      {"", "20", ""},
      {"off", nullptr, ""},
      {"espeak", nullptr,
       "reelix: speech is off: REELIX_SPEECH=\"espeak\" is none of off, speechd and "
       "command:<command line>"},
      {"command:", nullptr,
       "reelix: speech is off: REELIX_SPEECH=\"command:\" names no command (or a quote is not "
       "closed)"},
      {"command:sh -c 'cat", nullptr,
       "reelix: speech is off: REELIX_SPEECH=\"command:sh -c 'cat\" names no command (or a quote "
       "is not closed)"},
  };
  for (const auto& c : cases) {
    auto sink = makeSpeechSink(c.setting, c.rate);
    // Even a refused setting yields a sink, so the calls below need no null check.
    ASSERT_TRUE(sink);
    sink->write("Hello\r\n");
    sink->gameWaits();
    sink->keyTaken();
    EXPECT_EQ(sink->note(), c.note) << (c.setting ? c.setting : "(unset)");
  }
}

TEST(MakeSpeechSink, ACommandSpeaksAndARateForItIsPointedOut) {
  fs::path file = fs::temp_directory_path() / ("reelix_speech_sink_" + std::to_string(getpid()));
  // The command appends, so a file left by an earlier run would supply the first line read below.
  fs::remove(file);
  {
    // The single quotes make the script one argument for sh; the double quotes inside keep a path
    // with spaces whole. The sink is destroyed at the end of this block, before the file is read.
    auto sink = makeSpeechSink(("command:sh -c 'cat >> \"" + file.string() + "\"'").c_str(), "30");
    sink->write("Pays $\r\n  5.00\r\n");
    sink->gameWaits();
    EXPECT_EQ(sink->note(),
              "reelix: REELIX_SPEECH_RATE applies to speechd only; give a speech command its rate "
              "in its own command line");
  }
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "Pays $ 5.00");
  fs::remove(file);
}

}  // namespace
}  // namespace reelix::speech
