// Where a recorded speaker switches level: the edges of a square wave in
// 16-bit samples, found without knowing what was played. Used by the speaker's
// tests and by its round benchmark to check a recording.
#pragma once

#include <cstdint>
#include <vector>

namespace reelix {

struct RecordedEdge {
  double at;  // frame, to a fraction
  bool rising;
};

// The edges in s, in order, where one step of the speaker is stepSize in
// sample units. A step and its reverse closer together than the step's own
// width (a pulse of a few frames) cannot be placed and are left out.
std::vector<RecordedEdge> edgesIn(const std::vector<std::int16_t>& s, double stepSize);

}  // namespace reelix
