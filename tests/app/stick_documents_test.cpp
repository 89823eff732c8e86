// SPDX-License-Identifier: GPL-2.0-or-later
// What the README, the manual page and the help document say of the stick's
// pull is what the game does.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "controls/controls.h"
#include "platform/stick_reading.h"

namespace reelix {
namespace {

// The document as running text in small letters: line ends and runs of
// blanks as one blank, roff's minus signs as hyphens.
std::string runningText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text;
  for (char c : s.str()) {
    if (c == '\r') continue;
    if (c == '\n' || c == ' ') c = ' ';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == ' ' && !text.empty() && text.back() == ' ') continue;
    text += c;
  }
  for (std::size_t p; (p = text.find("\\-")) != std::string::npos;) text.erase(p, 1);
  return text;
}

TEST(StickDocuments, ThePullBeyondTwiceTheRestAsTheGameTakesIt) {
  // At rest the stick reads 100, fully back 200: calibrated at rest, the
  // limit is twice 100, and a full pull is not above it.
  EXPECT_EQ(stickReadingOf(0), 100);
  EXPECT_EQ(stickReadingOf(32767), 200);
  const StickThresholds atRest = thresholdsFor(100);
  EXPECT_EQ(atRest.limit, 200);
  EXPECT_LE(stickReadingOf(32767), atRest.limit);
  // About seven tenths of the way back (past the dead zone) pulls.
  EXPECT_LT(stickReadingOf(32767 * 6 / 10), atRest.pull);
  EXPECT_GE(stickReadingOf(32767 * 75 / 100), atRest.pull);
  // Pushed forward at the calibration: a full pull is beyond the limit.
  const StickThresholds forward = thresholdsFor(static_cast<std::int16_t>(stickReadingOf(-24000)));
  EXPECT_GT(stickReadingOf(32767), forward.limit);

  const std::string source = std::string(REELIX_TESTS_DIR) + "/..";
  for (const char* document : {"/README.md", "/doc/reelix.6", "/data/reelix.doc"}) {
    SCOPED_TRACE(document);
    const std::string text = runningText(source + document);
    EXPECT_NE(text.find("beyond twice its rest reading"), std::string::npos);
    EXPECT_NE(text.find("calibrated at rest, a full pull counts"), std::string::npos);
    EXPECT_EQ(text.find("always counts"), std::string::npos);
  }
}

}  // namespace
}  // namespace reelix
