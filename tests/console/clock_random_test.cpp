/*
 * Checks the tick clock and the number generator against known values. The clock tests turn a time
 * of day into nanoseconds, then into a tick, and compare what is read back from that tick. The
 * generator tests work out the expected state themselves and compare it exactly.
 */
#include <gtest/gtest.h>

#include "console/generator.h"
#include "console/pc_clock.h"

namespace reelix {
namespace {

std::int64_t ns(int h, int m, int s, int hundredths) {
  return ((static_cast<std::int64_t>(h) * 60 + m) * 60 + s) * 1'000'000'000 +
         static_cast<std::int64_t>(hundredths) * 10'000'000;
}

TEST(PcClock, TextRoundsHundredthsToSeconds) {
  // The tick that holds the given time of day.
  auto text = [](int h, int m, int s, int c) {
    return pcclock::clockText(pcclock::tickAt(ns(h, m, s, c)));
  };
  EXPECT_EQ(text(9, 7, 3, 40), "09:07:03");
  // A tick lasts about 0.055 s, so 59.56 lies in a tick that starts after 59.50 and still rounds
  // up into the next minute.
  EXPECT_EQ(text(13, 5, 59, 56), "13:06:00");
  EXPECT_EQ(text(23, 59, 59, 60), "00:00:00");
  EXPECT_EQ(text(12, 0, 0, 40), "12:00:00");
  EXPECT_EQ(text(0, 0, 0, 0), "00:00:00");
}

TEST(PcClock, SecondsAdvanceInWholeTicks) {
  std::int64_t t = pcclock::tickAt(ns(10, 0, 0, 0));
  float a = pcclock::clockSeconds(t);
  float b = pcclock::clockSeconds(t + 1);
  EXPECT_GT(b - a, 0.01f);
  // Floats near 36000 are 1/256 s apart, so a tick of about 0.0549 s can't show up exactly; hence
  // a range.
  EXPECT_LE(b - a, 0.0601f);
  // Two readings within one tick are equal.
  EXPECT_EQ(pcclock::tickAt(pcclock::tickStartNs(t)), t);
  EXPECT_EQ(pcclock::tickAt(pcclock::tickStartNs(t + 1) - 1), t);
  // 18.2065 ticks a second.
  EXPECT_EQ(pcclock::tickAt(ns(1, 0, 0, 0)), 65543);
  EXPECT_NEAR(pcclock::clockSeconds(pcclock::tickAt(ns(23, 59, 59, 99))), 86399.95f, 0.06f);
}

TEST(Generator, BitExactSequence) {
  Generator g;
  EXPECT_NEAR(g.next(), 0.7055475f, 5e-8);
  Generator h;
  std::uint32_t s = Generator::kInitialState;
  for (int i = 0; i < 1000; ++i) {
    // Both factors are below 2^24, so the product can need 48 bits.
    s = static_cast<std::uint32_t>((static_cast<std::uint64_t>(s) * 16598013 + 12820163) %
                                   16777216);
    float v = h.next();
    // A 24-bit state fits a float exactly, so plain equality holds.
    ASSERT_EQ(v, static_cast<float>(s) / 16777216.0f);
    ASSERT_LT(v, 1.0f);
  }
}

TEST(Generator, ReseedKeepsLowByteAndXorsHighWords) {
  Generator g;
  g.setState(0x1234AB);
  g.reseed(43200.0);  // 0x40E5180000000000: word3 0x40E5, word2 0x1800
  // 0x40E5 ^ 0x1800 is 0x58E5, so the state becomes 0x58E5AB.
  EXPECT_EQ(g.state(), static_cast<std::uint32_t>(((0x40E5 ^ 0x1800) << 8) | 0xAB));
  g.reseed(static_cast<double>(12345.67f));
  Generator same;
  same.setState(g.state());
  EXPECT_EQ(same.next(), g.next());
}

}  // namespace
}  // namespace reelix
