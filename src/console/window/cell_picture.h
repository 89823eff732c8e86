// The cells as the window shows them: 720 x 400 pixels, redrawn where they
// changed, with the blink and cursor phases taken from the steady clock.
#pragma once

#include <cstdint>
#include <vector>

#include "console/cell_screen.h"
#include "console/host.h"

namespace reelix {

class CellPicture {
 public:
  static constexpr int kWidth = 720;
  static constexpr int kHeight = 400;
  // The VGA's 70 Hz display: blinking cells flip every 16 frames, the cursor
  // every 8.
  static constexpr std::int64_t kBlinkPhaseNs = 16'000'000'000 / 70;
  static constexpr std::int64_t kCursorPhaseNs = 8'000'000'000 / 70;

  CellPicture();
  // Draws what differs from the last picture; returns the pixel rows that
  // changed as [first, end), empty when nothing did.
  struct Rows {
    int first = 0;
    int end = 0;
    bool empty() const { return end <= first; }
  };
  Rows update(const CellScreen& cells, CursorState cursor, std::int64_t nowNs);
  // When the picture next changes by itself, or INT64_MAX when it never does.
  std::int64_t nextChangeNs(std::int64_t nowNs) const;
  // 0xAARRGGBB, row by row.
  const std::uint32_t* pixels() const { return pixels_.data(); }

 private:
  std::vector<std::uint32_t> pixels_;
  CellScreen drawn_;
  CursorState drawnCursor_;
  bool drawnBlinkOn_ = true;
  bool drawnCursorOn_ = true;
  bool blinks_ = false;
  bool first_ = true;
};

}  // namespace reelix
