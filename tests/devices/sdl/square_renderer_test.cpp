#include "devices/sdl/square_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace reelix {
namespace {

constexpr double kRate = 48000;
// Frames of a duration in timer ticks.
double ticks(double t) {
  return t / 18.2 * kRate;
}

std::vector<float> renderAll(SquareRenderer& r, std::size_t frames, std::size_t chunk = 256) {
  std::vector<float> out(frames);
  for (std::size_t at = 0; at < frames; at += chunk)
    r.render(out.data() + at, std::min(chunk, frames - at));
  return out;
}

struct Crossings {
  std::vector<double> rises;
  std::vector<double> falls;
};
// Where the raw speaker level passes half way, to a fraction of a frame.
Crossings crossings(const std::vector<float>& v, float level = 0.5f) {
  Crossings c;
  for (std::size_t i = 1; i < v.size(); ++i) {
    float a = v[i - 1] - level, b = v[i] - level;
    if ((a < 0) != (b < 0)) {
      double at = static_cast<double>(i - 1) + a / (a - b);
      (b > a ? c.rises : c.falls).push_back(at);
    }
  }
  return c;
}

TEST(SquareRenderer, EdgesFallOnTheirExactFramesAndTheToneStopsAtItsEnd) {
  struct Case {
    double hz, start, length;
  } cases[] = {
      {1555, 100.3, ticks(0.15)},  // half a period is 15.43 frames: no jitter allowed
      {1250, 50.75, ticks(0.12)}, {1000, 7.0, ticks(0.12)}, {400, 10.1, ticks(0.7)},
      {900, 33.6, ticks(0.24)},   {100, 64.2, ticks(0.1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    SquareRenderer r(kRate, 0);
    r.add({c.start, c.start + c.length, c.hz});
    auto v = renderAll(r, 4096, 100);
    Crossings x = crossings(v);
    double period = kRate / c.hz, end = c.start + c.length;
    // Rising edges every period from the start; falling half a period later;
    // and a last fall at the end when the tone is high there.
    std::vector<double> rises, falls;
    for (double t = c.start; t < end; t += period) rises.push_back(t);
    for (double t = c.start + period / 2; t < end; t += period) falls.push_back(t);
    if (falls.size() < rises.size()) falls.push_back(end);
    ASSERT_EQ(x.rises.size(), rises.size());
    ASSERT_EQ(x.falls.size(), falls.size());
    for (std::size_t i = 0; i < rises.size(); ++i) EXPECT_NEAR(x.rises[i], rises[i], 0.05) << i;
    for (std::size_t i = 0; i < falls.size(); ++i) EXPECT_NEAR(x.falls[i], falls[i], 0.05) << i;
    // Back at rest afterwards, and nothing before the start but the step's
    // short lead-in.
    for (std::size_t i = static_cast<std::size_t>(falls.back()) + 10; i < v.size(); ++i)
      ASSERT_EQ(v[i], 0.0f) << i;
    for (std::size_t i = 0; i + 9 < c.start; ++i) ASSERT_EQ(v[i], 0.0f) << i;
  }
}

TEST(SquareRenderer, ShortClickIsOnePulse) {
  // The reel clicks: 0.03 tick, shorter than half a period.
  for (double hz : {77.0, 111.0, 145.0}) {
    SCOPED_TRACE(hz);
    SquareRenderer r(kRate);
    r.add({200, 200 + ticks(0.03), hz});
    auto v = renderAll(r, 9600);
    float peak = *std::max_element(v.begin(), v.end());
    float trough = *std::min_element(v.begin(), v.end());
    Crossings x = crossings(v, peak / 2);
    ASSERT_EQ(x.rises.size(), 1u);
    ASSERT_EQ(x.falls.size(), 1u);
    EXPECT_NEAR(x.falls[0] - x.rises[0], ticks(0.03), 1.0);
    // The high-pass leaves only a shallow, slow return below rest.
    EXPECT_GT(peak, 0.8f);
    EXPECT_GT(trough, -0.3f * peak);
  }
}

TEST(SquareRenderer, BackToBackTonesLeaveNoGap) {
  // The coin's clink: 1250 Hz then 1000 Hz. The first ends high (its last
  // fall and the next tone's first rise cancel) or low (the next rise is
  // exactly at its end).
  for (double firstLength : {ticks(0.12), 38.4 * 8 + 25}) {
    SCOPED_TRACE(firstLength);
    SquareRenderer r(kRate, 0);
    double s = 40.25, e = s + firstLength;
    r.add({s, e, 1250});
    r.add({e, e + ticks(0.12), 1000, false});
    Crossings x = crossings(renderAll(r, 2048, 61));
    auto after = [](const std::vector<double>& v, double t) {
      for (double a : v)
        if (a > t - 0.5) return a;
      return -1.0;
    };
    double remainder = std::fmod(firstLength, 38.4);
    if (remainder < 19.2) {
      EXPECT_GT(after(x.rises, e - 1), e + 47);  // no dip at the seam
      EXPECT_NEAR(after(x.falls, e - 1), e + 24, 0.05);
    } else {
      EXPECT_NEAR(after(x.rises, e - 1), e, 0.05);
    }
    EXPECT_NEAR(after(x.rises, e + 1), e + 48, 0.05);
  }
}

TEST(SquareRenderer, RenderingInPiecesGivesTheSameSamples) {
  auto run = [](std::size_t chunk) {
    SquareRenderer r(kRate);
    double t = 3.7;
    for (double hz : {1555.0, 111.0, 1555.0, 111.0, 77.0, 400.0}) {
      double len = ticks(hz == 77 ? 0.03 : 0.15);
      r.add({t, t + len, hz, t == 3.7});
      t += len;
    }
    return renderAll(r, 6000, chunk);
  };
  auto whole = run(6000);
  for (std::size_t chunk : {1u, 7u, 256u, 512u}) {
    auto pieces = run(chunk);
    for (std::size_t i = 0; i < whole.size(); ++i)
      ASSERT_FLOAT_EQ(pieces[i], whole[i]) << chunk << " " << i;
  }
}

TEST(SquareRenderer, AboveNyquistIsSilence) {
  for (double hz : {24000.0, 24001.0, 32767.0}) {
    SquareRenderer r(kRate);
    r.add({10, 2000, hz});
    for (float s : renderAll(r, 2048)) ASSERT_EQ(s, 0.0f) << hz;
  }
  SquareRenderer r(kRate);
  r.add({10, 2000, 20000});
  auto v = renderAll(r, 2048);
  EXPECT_GT(*std::max_element(v.begin(), v.end()), 0.5f);
}

TEST(SquareRenderer, ANewChainWaitsForAChainMovedByALateTone) {
  SquareRenderer r(kRate, 0);
  std::vector<float> head(1000);
  r.render(head.data(), head.size());
  r.add({900, 1100, 1000});   // late: sounds from 1007 to 1207
  r.add({1150, 1350, 2000});  // a new chain placed inside it
  auto v = renderAll(r, 1000);
  Crossings x = crossings(v);
  // 1000 Hz for all of its 200 frames (falls at 31, 79, 127, 175), then
  // 2000 Hz from 207 (high from 199 on, its first fall at 219) for its 200.
  ASSERT_GE(x.falls.size(), 5u);
  EXPECT_NEAR(x.falls[3], 175, 0.05);
  EXPECT_NEAR(x.falls[4], 219, 0.05);
  EXPECT_NEAR(x.falls.back(), 407, 0.05);
}

TEST(SquareRenderer, LateChainMovesAsOneAndStopSilencesEverything) {
  SquareRenderer r(kRate, 0);
  std::vector<float> head(1000);
  r.render(head.data(), head.size());
  // Placed for frames already gone: the chain starts where its first step
  // can still be drawn whole, 7 frames on from the next one, and keeps
  // its seam. So does a tone that would start within that half step.
  EXPECT_DOUBLE_EQ(r.add({900, 1100, 1000}), 107);
  EXPECT_DOUBLE_EQ(r.add({1100, 1300, 1000, false}), 0);
  auto v = renderAll(r, 1000);
  EXPECT_NEAR(v[0], 0.0f, 0.001f);
  EXPECT_NEAR(v[7], 0.5f, 0.01f);  // the first edge, half way up
  Crossings x = crossings(v);
  ASSERT_FALSE(x.rises.empty());
  EXPECT_NEAR(x.falls[0], 31, 0.05);
  EXPECT_NEAR(x.rises[1], 55, 0.05);
  EXPECT_NEAR(x.falls.back(), 407, 0.05);  // both tones, 400 frames in all
  SquareRenderer close(kRate, 0);
  close.render(head.data(), head.size());
  EXPECT_DOUBLE_EQ(close.add({1003, 1100, 1000}), 4);
  EXPECT_DOUBLE_EQ(close.add({1300, 1400, 1000}), 0);
  // Stop cuts the sounding tone and drops the one queued after it.
  SquareRenderer s(kRate, 0);
  s.add({0, 5000, 400});
  s.add({5000, 9000, 400, false});
  std::vector<float> a(130);  // inside a high half period
  s.render(a.data(), a.size());
  s.stop();
  auto rest = renderAll(s, 9000);
  for (std::size_t i = 10; i < rest.size(); ++i) ASSERT_EQ(rest[i], 0.0f) << i;
}

TEST(ToneTimeline, BackToBackTonesAddUpWithoutDrift) {
  ToneTimeline t(kRate);
  const std::int64_t click = std::llround(0.03 / 18.2 * 1e9);  // 1648352 ns
  std::int64_t ns = 5'000'000'000;
  ToneEvent first = t.place(77, ns, ns + click, 1234.5);
  EXPECT_TRUE(first.anchored);
  EXPECT_DOUBLE_EQ(first.startFrame, 1234.5);
  ToneEvent last = first;
  for (int i = 1; i < 10000; ++i) {
    ns += click;
    ToneEvent e = t.place(77, ns, ns + click, 0);
    ASSERT_FALSE(e.anchored);
    ASSERT_EQ(e.startFrame, last.endFrame);
    last = e;
  }
  // 10000 clicks: the end is where the total time says, not 10000 rounded lengths.
  EXPECT_NEAR(last.endFrame, 1234.5 + 10000.0 * click * kRate / 1e9, 1e-6);
  // After a pause the tone starts a new chain where it is told.
  ToneEvent again = t.place(400, ns + click + 1, ns + 2 * click, last.endFrame + 500);
  EXPECT_TRUE(again.anchored);
  EXPECT_DOUBLE_EQ(again.startFrame, last.endFrame + 500);
  t.breakChain();
  ToneEvent broken = t.place(400, ns + 2 * click, ns + 3 * click, again.endFrame + 7);
  EXPECT_TRUE(broken.anchored);
  EXPECT_DOUBLE_EQ(broken.startFrame, again.endFrame + 7);
}

TEST(ToneTimeline, ANewChainNeverStartsInsideTheToneBeforeIt) {
  // A stream that runs behind the steady clock gives a new chain a place
  // before the end of the last tone: it waits for that end, and keeps its
  // length. After a stop nothing is sounding, and the place stands.
  ToneTimeline t(kRate);
  ToneEvent a = t.place(1250, 0, 5'000'000, 1000);  // 240 frames
  ASSERT_DOUBLE_EQ(a.endFrame, 1240);
  ToneEvent b = t.place(700, 6'000'000, 10'000'000, 1200);
  EXPECT_TRUE(b.anchored);
  EXPECT_DOUBLE_EQ(b.startFrame, 1240);
  EXPECT_DOUBLE_EQ(b.endFrame, 1240 + 192);
  ToneEvent c = t.place(700, 10'000'000, 12'000'000, 0);  // chained: follows b
  EXPECT_DOUBLE_EQ(c.startFrame, b.endFrame);
  t.stop();
  ToneEvent d = t.place(400, 13'000'000, 14'000'000, 1300);
  EXPECT_DOUBLE_EQ(d.startFrame, 1300);
}

}  // namespace
}  // namespace reelix
