#include "support/edge_finder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace reelix {

// The steps stand out as large sample-to-sample jumps, far above a DC
// blocker's slow drift; each is placed at the centre of mass of the jumps
// around it.
std::vector<RecordedEdge> edgesIn(const std::vector<std::int16_t>& s, double stepSize) {
  std::vector<RecordedEdge> edges;
  std::vector<double> d(s.size(), 0.0);
  for (std::size_t i = 1; i < s.size(); ++i) d[i] = static_cast<double>(s[i]) - s[i - 1];
  for (std::size_t i = 4; i + 4 < s.size(); ++i) {
    double a = std::fabs(d[i]);
    if (a < 0.3 * stepSize || a < std::fabs(d[i - 1]) || a <= std::fabs(d[i + 1])) continue;
    double sum = 0, moment = 0;
    for (std::size_t j = i - 4; j <= i + 4; ++j) {
      sum += d[j];
      moment += d[j] * static_cast<double>(j);
    }
    // A step and its reverse a few frames apart (a tone that turned low just
    // before the next one starts high) nearly cancel over the window: their
    // centre of mass is then meaningless and may land anywhere. Only a whole
    // step in one direction is an edge, close to the largest jump.
    if (std::fabs(sum) < 0.5 * stepSize || (sum > 0) != (d[i] > 0)) continue;
    double at = moment / sum - 0.5;
    if (std::fabs(at - (static_cast<double>(i) - 0.5)) > 1.5) continue;
    edges.push_back({at, d[i] > 0});
  }
  std::sort(edges.begin(), edges.end(),
            [](const RecordedEdge& a, const RecordedEdge& b) { return a.at < b.at; });
  return edges;
}

}  // namespace reelix
