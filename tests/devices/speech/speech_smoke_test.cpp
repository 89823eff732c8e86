// Real speech comes out: espeak-ng as the speech command, writing its sound to
// a file that sox then measures; and espeak-ng's own phonemes for the texts as
// they are sent. Skipped where espeak-ng or sox is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "devices/speech/speech_sink.h"
#include "devices/speech/utterances.h"

namespace reelix::speech {
namespace {

namespace fs = std::filesystem;

bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// sox's statistics are lines of "Name:   value"; -1 when the name is missing.
double statOf(const std::string& report, const char* name) {
  const std::string key = std::string(name) + ":";
  const std::size_t at = report.find(key);
  if (at == std::string::npos) return -1;
  const std::size_t value = report.find_first_not_of(" \t", at + key.size());
  if (value == std::string::npos || report.find_first_of("-0123456789.", value) != value) return -1;
  return std::stod(report.substr(value));
}

std::string output(const std::string& command) {
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    pclose(p);
  }
  return text;
}

// The sound file's length and loudness.
void expectSpeechIn(const fs::path& wav) {
  ASSERT_TRUE(fs::exists(wav));
  std::string report = output("sox " + wav.string() + " -n stat 2>&1");
  EXPECT_GT(statOf(report, "Length (seconds)"), 2.0) << report;
  EXPECT_GT(statOf(report, "RMS     amplitude"), 0.02) << report;
}

class SpeechSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!installed("espeak-ng") || !installed("sox")) GTEST_SKIP() << "espeak-ng or sox missing";
    wav_ = fs::temp_directory_path() / ("reelix_speech_" + std::to_string(getpid()) + ".wav");
    fs::remove(wav_);
  }
  void TearDown() override {
    if (!wav_.empty()) fs::remove(wav_);
  }
  fs::path wav_;
};

TEST_F(SpeechSmoke, EspeakNgSpeaksTheUtterances) {
  {
    auto sink = makeSpeechSink(("command:espeak-ng -w " + wav_.string()).c_str(), nullptr);
    sink->write("You now have $\r\n 100.00\r\n");
    sink->write("Press Enter to insert coin or ESC to cash out\r\n");
    sink->gameWaits();
    sink->write("Pays $\r\n  0\r\n");
    sink->gameWaits();
    EXPECT_EQ(sink->note(), "");
  }  // the end of its input lets espeak-ng finish the file
  expectSpeechIn(wav_);
}

TEST_F(SpeechSmoke, AnUnreachableSpeechDispatcherLeavesTheSpeakingToEspeakNg) {
  std::string error;
  if (!loadSpeechd(error)) GTEST_SKIP() << error;
  ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + wav_.string() + ".nowhere").c_str(), 1);
  SpeechSettings settings;
  settings.speech = "speechd";
  settings.fallback = {"espeak-ng", "-w", wav_.string()};
  {
    auto sink = makeSpeechSink(settings);
    std::string note = sink->note();
    EXPECT_EQ(note.rfind("reelix: speech-dispatcher could not be reached (Can't connect to unix "
                         "socket ",
                         0),
              0u)
        << note;
    EXPECT_NE(note.find(")); speaking through espeak-ng instead"), std::string::npos) << note;
    EXPECT_EQ(note.find("reason: )"), std::string::npos) << note;
    sink->write("You now have $\r\n  4.95\r\n");
    sink->write("Press Enter to insert coin or ESC to cash out\r\n");
    sink->gameWaits();
  }
  ::unsetenv("SPEECHD_ADDRESS");
  expectSpeechIn(wav_);
}

TEST_F(SpeechSmoke, EspeakNgSaysMoneyAndNumbersAsAPersonWould) {
  const struct {
    const char* written;
    const char* hear;    // espeak-ng's phonemes that must be there
    const char* unsaid;  // and those that must not
  } cases[] = {
      {"You now have $\r\n  4.95\r\n", "d'0l3z", "pOInt"},  // "dollars", not "point"
      {"Pays $\r\n  0.10\r\n", "s'Ents", "d'0l3"},          // "cents", not "dollar"
      {"Pays $\r\n  0\r\n", "n'oU m'Vni", "z'i@roU"},       // "no money", not "zero"
      {"Press #1 for keyboard or #2 for joystick\r\n", "n'Vmb3 w'0n", "h'aS"},  // not "hash"
  };
  for (const auto& c : cases) {
    UtteranceGatherer gatherer;
    gatherer.write(c.written);
    std::string text = speakableText(gatherer.takeUtterance());
    std::string phonemes = output("espeak-ng -q -x '" + text + "'");
    EXPECT_NE(phonemes.find(c.hear), std::string::npos) << text << ": " << phonemes;
    EXPECT_EQ(phonemes.find(c.unsaid), std::string::npos) << text << ": " << phonemes;
  }
}

}  // namespace
}  // namespace reelix::speech
