// The edge finder on recordings made by the speaker's own renderer (with its
// DC blocker, at full volume), where every edge's place is known.
#include "support/edge_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "devices/sdl/square_renderer.h"

namespace reelix {
namespace {

constexpr double kStep = 0.8 * 32767;

// Renders tones, cut by a stop at stopAt when it is given, as 16-bit samples.
std::vector<std::int16_t> record(const std::vector<ToneEvent>& tones, int stopAt = -1) {
  SquareRenderer r(48000);
  for (const ToneEvent& t : tones) r.add(t);
  std::vector<float> v(3000);
  std::size_t first = stopAt < 0 ? v.size() : static_cast<std::size_t>(stopAt);
  r.render(v.data(), first);
  r.stop();
  r.render(v.data() + first, v.size() - first);
  std::vector<std::int16_t> s;
  for (float f : v) s.push_back(static_cast<std::int16_t>(std::lrint(f * kStep)));
  return s;
}

struct Case {
  std::string name;
  std::vector<ToneEvent> tones;
  int stopAt;
  std::vector<RecordedEdge> want;
};

TEST(EdgeFinder, FindsEachWholeStepWhereItIsAndNothingElse) {
  const std::vector<Case> cases = {
      // 400 Hz: a turn every 60 frames, from a fractional start; it ends high.
      {"a tone",
       {{100.3, 400.3, 400}},
       -1,
       {{100.3, true},
        {160.3, false},
        {220.3, true},
        {280.3, false},
        {340.3, true},
        {400.3, false}}},
      // The shortest click the game makes, 77 Hz for 0.03 tick: one pulse.
      {"a click",
       {{500, 500 + 0.03 / 18.2 * 48000, 77}},
       -1,
       {{500, true}, {500 + 0.03 / 18.2 * 48000, false}}},
      // A tone that turns low 3 frames before its end, and the next starts
      // high: the pulse between them is too narrow to place, and left out.
      {"a step and its reverse 3 frames apart",
       {{100, 283, 400}, {283, 403, 400, false}},
       -1,
       {{100, true}, {160, false}, {220, true}, {343, false}}},
      // A stop at a buffer's start while high: the fall there, half drawn.
      {"a cut while high", {{100, 2000, 400}}, 150, {{100, true}, {150, false}}},
      // A stop 3 frames after a rise: a pulse again, left out.
      {"a cut just after a rise", {{100, 2000, 400}}, 223, {{100, true}, {160, false}}},
  };
  for (const Case& c : cases) {
    std::vector<RecordedEdge> got = edgesIn(record(c.tones, c.stopAt), kStep);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].rising, c.want[i].rising) << c.name << ", edge " << i;
      EXPECT_NEAR(got[i].at, c.want[i].at, 0.2) << c.name << ", edge " << i;
    }
  }
}

}  // namespace
}  // namespace reelix
