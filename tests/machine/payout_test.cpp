/*
 * Checks how a round is settled once three symbols are on the pay line: the multiplier, the money
 * won, the text shown, and then a remark for a loss or chimes for a win. The first test holds
 * payMultiplierFor against a table file. The others run a game on a headless host, set the coin
 * value and pay line, and call settleRound, or call showLosingRemark or celebrateWin directly.
 * They read the outcome from the game's state, the screen cells, and the console text and tones
 * that the host records.
 */
#include "machine/payout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cabinet/channels.h"
#include "console/console.h"
#include "console/pc_clock.h"
#include "hosts/headless/headless_host.h"
#include "visit/visit.h"

namespace reelix {
namespace {

// The length of one timer tick, at 18.2 a second: about 54.9 million nanoseconds.
constexpr double kToneTickNs = 1e9 / 18.2;
// Twelve hours in nanoseconds. It is added to the host's time before tickAt, so host time 0 counts
// as noon.
constexpr std::int64_t kNoon = 12LL * 3600 * 1'000'000'000;

// The pay table kept beside the tests, which the journey through the real
// program reads too: every combination of the six symbols pays as it says.
TEST(PayTable, EveryCombinationPaysAsTheTableSays) {
  // The symbols are kept as text because a field may be "*", which matches any of the six.
  struct Row {
    std::string left, middle, right;
    int pays;
  };
  std::ifstream in(std::string(REELIX_TESTS_DIR) + "/support/pay_table.txt");
  ASSERT_TRUE(in) << "no pay table";
  std::vector<Row> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Row r;
    ASSERT_TRUE(fields >> r.left >> r.middle >> r.right >> r.pays) << line;
    rows.push_back(r);
  }
  auto matches = [](const std::string& pattern, int index) {
    return pattern == "*" || pattern == std::to_string(index);
  };
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 6; ++b) {
      for (int c = 0; c < 6; ++c) {
        // The first row that fits decides, so in the table an exact row has to stand before a
        // wider one with stars. All 216 combinations must find a row.
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
          return matches(r.left, a) && matches(r.middle, b) && matches(r.right, c);
        });
        ASSERT_NE(row, rows.end()) << a << b << c;
        EXPECT_EQ(payMultiplierFor(a, b, c), row->pays) << a << b << c;
      }
    }
  }
}

// The order of the members matters: con is built from h, and g from con.
struct Settle : ::testing::Test {
  HeadlessHost h;
  Console con{h.host()};
  Game g{con};
  void SetUp() override {
    openConsoleChannel(g);
    for (int i = 0; i < 6; ++i) g.visit.symbols.names[i] = "sym" + std::to_string(i) + "   ";
  }
  // Puts the given indices on the three pay lines.
  void payLine(int a, int b, int c) {
    // Place 7 is the middle one of the window {8, 7, 6}, which is the pay line. strips.at counts
    // reels from 1 while windows is indexed from 0, hence the reel - 1.
    const int shown[] = {a, b, c};
    for (int reel = 1; reel <= 3; ++reel) {
      g.visit.windows[reel - 1] = ReelWindow{8, 7, 6};
      g.visit.strips.at(reel, 7) = static_cast<std::uint8_t>(shown[reel - 1]);
    }
  }
  std::string panel(int row, int col, int n) const { return con.screen().bytes(row, col, n); }
};

TEST_F(Settle, NickelWinOfFourteenCoinsShowsSeventyCents) {
  g.state().coinValue = 0.05f;
  g.state().money = 1.25f;
  payLine(4, 4, 4);
  settleRound(g);
  EXPECT_EQ(g.visit.payMultiplier, 14);
  // Written as the same float product, since 14 * 0.05f need not equal 0.70f to the last bit and
  // the comparison is exact.
  EXPECT_EQ(g.visit.payout, 14 * 0.05f);
  EXPECT_EQ(g.state().money, 1.25f + 14 * 0.05f);
  EXPECT_EQ(h.consoleText, "Pays $\r\n  0.70\r\n");
  // The amount is a field six wide. The label takes columns 62 to 67, one blank follows, and "
  // 0.70" starts at column 69.
  EXPECT_EQ(panel(6, 62, 13), "Pays $   0.70");
}

TEST_F(Settle, SilverDollarTopPrize) {
  g.state().coinValue = 1.0f;
  payLine(1, 1, 1);
  settleRound(g);
  EXPECT_EQ(g.visit.payout, 400.0f);
  // The money is not set in this test, so the sum also relies on a new game starting with none.
  EXPECT_EQ(g.state().money, 400.0f);
  EXPECT_EQ(h.consoleText, "Pays $\r\n400.00\r\n");
  // 400 chime patterns, six ticks each, after the 8 ticks of the bar.
  EXPECT_EQ(h.tones.size(), 400u * 6);
}

TEST_F(Settle, ALossShowsPaysNothingThenARemark) {
  g.state().coinValue = 0.25f;
  g.state().money = 3.0f;
  payLine(0, 0, 0);
  // A fixed generator state makes the draw the same in every run. The expected text is then looked
  // up through lastRemark, which counts from 1.
  con.generator().setState(4242);
  settleRound(g);
  EXPECT_EQ(g.visit.payMultiplier, 0);
  EXPECT_EQ(g.visit.payout, 0.0f);
  EXPECT_EQ(g.state().money, 3.0f);
  const LosingRemark& r = kLosingRemarks[g.state().lastRemark - 1];
  EXPECT_EQ(h.consoleText,
            "Pays $\r\n  0\r\n" + std::string(r.first) + "\r\n" + std::string(r.second) + "\r\n");
  EXPECT_TRUE(h.tones.empty());
}

TEST_F(Settle, WithSpeechOffTheRemarkIsDirectButThePaysLineIsNot) {
  g.state().speechOff = 1;
  g.state().coinValue = 0.1f;
  payLine(5, 4, 5);
  settleRound(g);  // pays 2: no remark
  EXPECT_EQ(h.consoleText, "Pays $\r\n  0.20\r\n");
  payLine(3, 3, 0);
  h.consoleText.clear();
  settleRound(g);
  EXPECT_EQ(h.consoleText, "Pays $\r\n  0\r\n");
  // The longest first line is 17 characters; the cut to the drawn remark's length leaves the cells
  // after it out of the comparison.
  EXPECT_EQ(panel(8, 62, 17).substr(0, kLosingRemarks[g.state().lastRemark - 1].first.size()),
            kLosingRemarks[g.state().lastRemark - 1].first);
}

TEST_F(Settle, RemarksAreExactNeverRepeatAndAllTwelveCome) {
  const std::array<std::array<const char*, 2>, 12> expected = {{
      {"Hee! Hee!", "You lose!"},
      {"Ha! Ha! you lose!", ""},
      {"Oh well easy come", "easy go!"},
      {"Try again sucker!", ""},
      {"Try bingo instead", ""},
      {"Zilch-O", ""},
      {"Try Vegas instead", ""},
      {"Oh come on", "It's only money"},
      {"Oh!, so close", ""},
      {"Oh come on you", "can't quit now"},
      {"You will win next", "time, I promise"},
      {"What do yah say", "Just one more"},
  }};
  std::set<int> seen;
  // No remark has the number 0, so the first draw cannot fail the check against repeats.
  int last = 0;
  for (int i = 0; i < 600; ++i) {
    h.consoleText.clear();
    showLosingRemark(g);
    const int k = g.state().lastRemark;
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 12);
    ASSERT_NE(k, last);
    last = k;
    seen.insert(k);
    const auto& [first, second] = expected[k - 1];
    ASSERT_EQ(g.state().message1, first);
    ASSERT_EQ(g.state().message2, second);
    // Both lines by the one route, the empty second line included.
    ASSERT_EQ(h.consoleText, std::string(first) + "\r\n" + second + "\r\n");
  }
  // The numbers were held to 1 to 12 above, so twelve different ones are all of them.
  EXPECT_EQ(seen.size(), 12u);
}

TEST_F(Settle, AOneLineRemarkWritesItsEmptySecondLineDirectlyToo) {
  g.state().speechOff = 1;
  // Draw until a one-line remark comes.
  do {
    // Six of the twelve remarks have one line. The draws before it count too: none of them may
    // have written to the console text checked next.
    showLosingRemark(g);
  } while (!kLosingRemarks[g.state().lastRemark - 1].second.empty());
  EXPECT_TRUE(h.consoleText.empty());
  EXPECT_EQ(g.state().message2, "");
  // The empty line at row 10, column 62 leaves the cursor at the start of row 11.
  EXPECT_EQ(con.cursor().row, 11);
  EXPECT_EQ(con.cursor().col, 1);
  const std::string first(kLosingRemarks[g.state().lastRemark - 1].first);
  EXPECT_EQ(panel(8, 62, first.size()), first);
  EXPECT_EQ(con.screen().at(8, 62).attr, makeAttr(7, 0));
}

TEST_F(Settle, TwoCoinCelebrationBlinksChimesTwiceAndSteadiesTheBar) {
  g.visit.payMultiplier = 2;
  bool blinkingDuringChimes = true;
  // Looks at the bar as each tone is made, because it is steady again by the time celebrateWin
  // returns. Colour 25 is the steady 9 plus 16 for blinking.
  h.onTone = [&](std::size_t) {
    blinkingDuringChimes = blinkingDuringChimes && con.screen().at(16, 27).attr == makeAttr(25, 0);
  };
  const std::int64_t start = h.now();
  celebrateWin(g);
  EXPECT_TRUE(blinkingDuringChimes);

  struct Expected {
    double hz;
    double ticks;
  };
  // The tones for one coin. Two coins give twelve, so i % 6 starts the pattern over at the
  // seventh.
  const Expected pattern[] = {{1555, 0.15}, {111, 0.12},  {111, 0.15},
                              {1555, 0.12}, {1555, 0.15}, {111, 0.12}};
  ASSERT_EQ(h.tones.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(h.tones[i].frequency, pattern[i % 6].hz) << i;
    EXPECT_NEAR((h.tones[i].end - h.tones[i].start) / kToneTickNs, pattern[i % 6].ticks, 1e-4);
  }
  // Ticks: 8 before the first chime, one inside each pattern after its first
  // pair, five after it.
  auto tick = [](std::int64_t t) { return pcclock::tickAt(kNoon + t); };
  // tickAt gives whole tick numbers, so these differences count ticks passed. The second chime
  // starts at 8 + 1 + 5 = 14, and the end comes at 14 + 1 + 5 = 20.
  const std::int64_t t0 = tick(start);
  EXPECT_EQ(tick(h.tones[0].start), t0 + 8);
  EXPECT_EQ(tick(h.tones[2].start), t0 + 9);
  EXPECT_EQ(tick(h.tones[6].start), t0 + 14);
  EXPECT_EQ(tick(h.tones[8].start), t0 + 15);
  EXPECT_EQ(tick(h.now()), t0 + 20);
  // Each round of chimes is marked for a host that can make it felt, as its
  // first chime starts.
  ASSERT_EQ(h.winCues.size(), 2u);
  EXPECT_EQ(h.winCues[0], h.tones[0].start);
  EXPECT_EQ(h.winCues[1], h.tones[6].start);

  // The bar as the cabinet has it: steady light blue.
  EXPECT_EQ(con.screen().at(16, 26).ch, 222);
  for (int col = 27; col <= 42; ++col) EXPECT_EQ(con.screen().at(16, col).ch, 220);
  EXPECT_EQ(con.screen().at(16, 43).ch, 221);
  for (int col = 26; col <= 43; ++col) EXPECT_EQ(con.screen().at(16, col).attr, makeAttr(9, 0));
  // The bar fills columns 26 to 43; the cells on either side show that nothing was drawn past its
  // ends.
  EXPECT_EQ(con.screen().at(16, 25).ch, ' ');
  EXPECT_EQ(con.screen().at(16, 44).ch, ' ');
}

}  // namespace
}  // namespace reelix
