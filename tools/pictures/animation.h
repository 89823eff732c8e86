// The game's screens as an animated PNG of the VGA picture, at the game's pace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/cell_screen.h"
#include "console/host.h"

namespace reelix {

// A screen the game showed from `ns` on.
struct TimedScreen {
  CellScreen screen;
  CursorState cursor;
  std::int64_t ns = 0;
};

// The screens from `start` to `end` (on the same clock as theirs) as an
// animated PNG: each for as long as the game showed it, the blinking at the
// VGA's pace, each later frame only the part that changed; each pixel `scale`
// times across and down.
std::string animate(const std::vector<TimedScreen>& shots, std::int64_t start, std::int64_t end,
                    int scale);

}  // namespace reelix
