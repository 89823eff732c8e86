/*
 * Checks the reel strips, the three-row windows and the spin on a headless host, which records
 * tones and console text. The tests seed the console's generator, call the reel code and compare
 * what it leaves behind: window positions, screen cells, tones and text. Where chance decides the
 * outcome, a copy of the generator predicts it, so the copy has to be taken after seeding and
 * before the call, and drawn from in the same order as the code under test.
 */
#include "machine/reels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "cabinet/channels.h"
#include "console/console.h"
#include "console/pc_clock.h"
#include "hosts/headless/headless_host.h"
#include "visit/visit.h"

namespace reelix {
namespace {

constexpr double kToneTickNs = 1e9 / 18.2;  // tone lengths count 18.2 to the second
constexpr std::int64_t kNoon = 12LL * 3600 * 1'000'000'000;  // the headless time of day at 0
constexpr std::array<int, 3> kCol = {20, 31, 42};

struct Reels : ::testing::Test {
  HeadlessHost h;
  Console con{h.host()};
  Game g{con};
  void SetUp() override {
    // Names that tell the indices apart on screen and in the console text.
    for (int i = 0; i < 6; ++i) g.visit.symbols.names[i] = "sym" + std::to_string(i) + "   ";
  }
  std::string shown(int row, int reel) const { return con.screen().bytes(row, kCol[reel - 1], 7); }
  // Goes from strip position to symbol index to name. The names from SetUp are exactly seven
  // characters long, such as "sym4   ", so they compare directly with the seven cells that shown()
  // reads.
  std::string nameAt(int reel, int position) const {
    return g.visit.symbols[g.visit.strips.at(reel, position)];
  }
};

TEST_F(Reels, EveryStripHoldsTheFixedCountsAndTheTopPrizeLandsAnywhere) {
  std::array<std::array<bool, kStripLength>, 3> topPrizeSeen{};
  for (std::uint32_t seed = 0; seed < 3000; ++seed) {
    con.generator().setState(seed * 5591);
    Generator copy = con.generator();
    buildReelStrips(g);
    // The first draw of the sequence places reel 1's top prize.
    const int first = static_cast<int>(std::floor(static_cast<double>(copy.next()) * 30)) + 1;
    // Positions count from 1: a draw of 0.5 gives floor(15) + 1 = 16, so index 1, the top prize,
    // must sit at position 16.
    ASSERT_EQ(g.visit.strips.at(1, first), 1) << "seed " << seed;
    for (int reel = 1; reel <= 3; ++reel) {
      std::array<int, 6> count{};
      for (int p = 1; p <= kStripLength; ++p) {
        const int index = g.visit.strips.at(reel, p);
        // ASSERT leaves the test at once, so an index above 5 does not reach the six counters.
        ASSERT_LE(index, 5);
        ++count[index];
        if (index == 1) topPrizeSeen[reel - 1][p - 1] = true;
      }
      ASSERT_EQ(count, (std::array<int, 6>{7, 1, 4, 5, 6, 7}))
          << "seed " << seed << " reel " << reel;
    }
  }
  for (const auto& reel : topPrizeSeen)
    for (bool seen : reel) EXPECT_TRUE(seen);
}

TEST_F(Reels, SetUpShowsPositionsOneThirtyAndTwentyNineInGrey) {
  g.state().plays = 7;
  setUpReels(g);
  EXPECT_EQ(g.state().plays, 0);
  for (int reel = 1; reel <= 3; ++reel) {
    SCOPED_TRACE(reel);
    const ReelWindow& w = g.visit.windows[reel - 1];
    // The strip is a ring. The top row is one position ahead of the pay line and the bottom row
    // one behind, so a pay line at 30 has 1 above it and 29 below.
    EXPECT_EQ(w.top, 1);
    EXPECT_EQ(w.payLine, 30);
    EXPECT_EQ(w.bottom, 29);
    EXPECT_EQ(shown(5, reel), nameAt(reel, 1));
    EXPECT_EQ(shown(7, reel), nameAt(reel, 30));
    EXPECT_EQ(shown(9, reel), nameAt(reel, 29));
    EXPECT_EQ(con.screen().at(7, kCol[reel - 1]).attr, makeAttr(7, 0));
  }
  ASSERT_EQ(h.tones.size(), 3u);
  EXPECT_EQ(h.tones[0].frequency, 77);
  EXPECT_EQ(h.tones[1].frequency, 111);
  EXPECT_EQ(h.tones[2].frequency, 145);
}

TEST_F(Reels, AStepMovesEveryRowDownAndWrapsRoundTheStrip) {
  setUpReels(g);
  const std::string oldTop = shown(5, 2), oldPay = shown(7, 2);
  stepReel(g, 2);
  const ReelWindow& w = g.visit.windows[1];
  EXPECT_EQ(w.top, 2);
  EXPECT_EQ(w.payLine, 1);
  EXPECT_EQ(w.bottom, 30);
  EXPECT_EQ(shown(7, 2), oldTop);
  EXPECT_EQ(shown(9, 2), oldPay);
  EXPECT_EQ(shown(5, 2), nameAt(2, 2));
  // Reels 1 and 3 stay where they were.
  EXPECT_EQ(g.visit.windows[0].payLine, 30);
  EXPECT_EQ(g.visit.windows[2].payLine, 30);
  // With the first step this makes 29, one short of a full turn; the thirtieth, below, brings back
  // the starting positions.
  for (int i = 0; i < 28; ++i) stepReel(g, 2);
  EXPECT_EQ(w.top, 30);
  EXPECT_EQ(w.payLine, 29);
  EXPECT_EQ(w.bottom, 28);
  stepReel(g, 2);
  EXPECT_EQ(w.top, 1);
  EXPECT_EQ(w.payLine, 30);
  EXPECT_EQ(w.bottom, 29);
}

// Clicks per reel since the given tone, and where the 400 Hz stops fall.
struct SpinLog {
  std::array<int, 3> clicks{};
  std::vector<std::size_t> stops;
};
// The frequency alone tells the reels apart: 77, 111 and 145 belong to reels 1, 2 and 3. The stops
// are indices into the host's whole tone log, not counted from the given start.
SpinLog readSpin(const HeadlessHost& h, std::size_t from) {
  SpinLog log;
  for (std::size_t i = from; i < h.tones.size(); ++i) {
    const double f = h.tones[i].frequency;
    if (f == 77) ++log.clicks[0];
    if (f == 111) ++log.clicks[1];
    if (f == 145) ++log.clicks[2];
    if (f == 400) log.stops.push_back(i);
  }
  return log;
}

TEST_F(Reels, ASpinMovesEachReelByItsPhasesFromTheFreshCounts) {
  openConsoleChannel(g);
  setUpReels(g);
  std::array<int, 3> lowest{999, 999, 999}, highest{};
  for (int spin = 0; spin < 400; ++spin) {
    con.generator().setState(static_cast<std::uint32_t>(spin) * 40961 + 17);
    Generator copy = con.generator();
    auto count = [&copy](int base) {
      return static_cast<int>(std::floor(static_cast<double>(copy.next()) * 30)) + base;
    };
    const int c1 = count(30), c2 = count(20), c3 = count(10);
    // All three reels move for c1 steps, reels 2 and 3 go on for c2, and reel 3 alone for c3.
    // Three draws of 0.5 give 45, 35 and 25, so the reels move 45, 80 and 105 steps.
    const std::array<int, 3> expected = {c1, c1 + c2, c1 + c2 + c3};
    std::array<int, 3> before{};
    for (int r = 0; r < 3; ++r) before[r] = g.visit.windows[r].payLine;
    const std::size_t from = h.tones.size();
    spinReels(g);
    const SpinLog log = readSpin(h, from);
    ASSERT_EQ(log.clicks, expected);
    ASSERT_EQ(log.stops.size(), 3u);
    for (int r = 0; r < 3; ++r) {
      const ReelWindow& w = g.visit.windows[r];
      // Taking 1 off before the remainder and adding it back after keeps positions within 1 to 30:
      // from 30, 45 steps give (29 + 45) % 30 + 1 = 15.
      ASSERT_EQ(w.payLine, (before[r] - 1 + expected[r]) % 30 + 1);
      ASSERT_EQ(w.top, w.payLine % 30 + 1);
      ASSERT_EQ(w.bottom, (w.payLine + 28) % 30 + 1);
      lowest[r] = std::min(lowest[r], expected[r]);
      highest[r] = std::max(highest[r], expected[r]);
    }
  }
  // The phases span 30 to 59, 20 to 49 and 10 to 39 steps; their running sums give these limits,
  // such as 59 + 49 = 108 for reel 2.
  EXPECT_GE(lowest[0], 30);
  EXPECT_LE(highest[0], 59);
  EXPECT_GE(lowest[1], 50);
  EXPECT_LE(highest[1], 108);
  EXPECT_GE(lowest[2], 60);
  EXPECT_LE(highest[2], 147);
  EXPECT_EQ(con.colour(), makeAttr(7, 0));
}

TEST_F(Reels, ToneLogOfASpin) {
  openConsoleChannel(g);
  setUpReels(g);
  con.generator().setState(12345);
  const std::size_t from = h.tones.size();
  spinReels(g);
  const SpinLog log = readSpin(h, from);
  // Reel 2 also clicks through the first phase and reel 3 through the first two, so subtraction
  // recovers the phase lengths.
  const int c1 = log.clicks[0], c2 = log.clicks[1] - c1, c3 = log.clicks[2] - c1 - c2;
  // Phase by phase, one group of clicks per tick from the reels still moving,
  // and the stop tone as each reel comes to rest.
  std::vector<std::vector<double>> groups;
  for (int i = 0; i < c1; ++i) groups.push_back({77, 111, 145});
  groups.push_back({400});
  for (int i = 0; i < c2; ++i) groups.push_back({111, 145});
  groups.push_back({400});
  for (int i = 0; i < c3; ++i) groups.push_back({145});
  groups.push_back({400});

  std::size_t i = from;
  std::int64_t lastTick = -1;
  bool afterStop = false;
  for (const std::vector<double>& group : groups) {
    for (std::size_t k = 0; k < group.size(); ++k, ++i) {
      ASSERT_LT(i, h.tones.size());
      const HeadlessHost::ToneRecord& t = h.tones[i];
      ASSERT_EQ(t.frequency, group[k]) << "tone " << i - from;
      // Lengths are in ticks. A stop of 0.7 and the two clicks of 0.03 after it take 0.76, which
      // leaves room for them in one tick.
      ASSERT_NEAR((t.end - t.start) / kToneTickNs, group[k] == 400 ? 0.7 : 0.03, 1e-4);
      if (k > 0) {
        ASSERT_EQ(t.start, h.tones[i - 1].end);  // one right after the other
      }
    }
    // One waitTick ends every repetition, so each group sounds in the tick after
    // the group before; the clicks after a stop wait only for the stop tone.
    const HeadlessHost::ToneRecord& first = h.tones[i - group.size()];
    // Tone times count from the host's start, which is noon, so noon is added to get the time of
    // day.
    const std::int64_t tick = pcclock::tickAt(kNoon + first.start);
    if (afterStop) {
      ASSERT_EQ(first.start, h.tones[i - group.size() - 1].end);
      ASSERT_EQ(tick, lastTick);
    } else if (lastTick >= 0) {
      ASSERT_EQ(tick, lastTick + 1) << "tone " << i - group.size() - from;
    }
    afterStop = group[0] == 400;
    lastTick = tick;
  }
  EXPECT_EQ(i, h.tones.size());
}

TEST_F(Reels, StoppedSymbolsGoThroughTheChannelEvenWithSpeechOff) {
  openConsoleChannel(g);
  setUpReels(g);
  g.state().speechOff = 1;
  h.consoleText.clear();
  con.generator().setState(777);
  spinReels(g);
  std::string expected;
  for (int reel = 1; reel <= 3; ++reel) {
    // Read after the spin, when the window holds the resting position. Reels stop in the order 1,
    // 2, 3, and the printed lines follow it.
    const std::string name = nameAt(reel, g.visit.windows[reel - 1].payLine);
    expected += name + "\r\n";
    EXPECT_EQ(shown(7, reel), name);
    // The last step drew the pay line in light blue; the channel keeps that colour.
    EXPECT_EQ(con.screen().at(7, kCol[reel - 1]).attr, makeAttr(9, 0));
  }
  EXPECT_EQ(h.consoleText, expected);
}

}  // namespace
}  // namespace reelix
