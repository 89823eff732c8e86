// Real speech comes out: espeak-ng as the speech command, writing its sound to
// a file that sox then measures. Skipped where either is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "console/speech/speech_sink.h"

namespace reelix::speech {
namespace {

namespace fs = std::filesystem;

bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

double statOf(const std::string& report, const char* name) {
  std::smatch m;
  if (!std::regex_search(report, m, std::regex(std::string(name) + R"(:\s*([-0-9.]+))"))) return -1;
  return std::stod(m[1]);
}

TEST(SpeechSmoke, EspeakNgSpeaksTheUtterances) {
  if (!installed("espeak-ng") || !installed("sox")) GTEST_SKIP() << "espeak-ng or sox missing";
  fs::path wav = fs::temp_directory_path() / ("reelix_speech_" + std::to_string(getpid()) + ".wav");
  fs::remove(wav);
  {
    auto sink = makeSpeechSink(("command:espeak-ng -w " + wav.string()).c_str(), nullptr);
    sink->write("You now have $\r\n 100.00\r\n");
    sink->write("Press Enter to insert coin or ESC to cash out\r\n");
    sink->gameWaits();
    sink->write("Pays $\r\n  0\r\n");
    sink->gameWaits();
    EXPECT_EQ(sink->note(), "");
  }  // the end of its input lets espeak-ng finish the file
  ASSERT_TRUE(fs::exists(wav));
  std::string report;
  if (FILE* p = popen(("sox " + wav.string() + " -n stat 2>&1").c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) report += buffer;
    pclose(p);
  }
  EXPECT_GT(statOf(report, "Length \\(seconds\\)"), 2.0) << report;
  EXPECT_GT(statOf(report, "RMS     amplitude"), 0.02) << report;
  fs::remove(wav);
}

}  // namespace
}  // namespace reelix::speech
