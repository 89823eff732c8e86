// The text screen as the VGA shows it: an RGBA picture of 720 x 400 pixels,
// 9 x 16 to a cell, kept up to date from the cell model. Only cells that look
// different are drawn again (a changed cell, blinking cells when the blink
// flips, the cells the cursor leaves and enters), and the rectangles that
// changed are reported, so a host can send just those on. Pure: no host, no
// clock; the caller says which blink phase to show.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "console/cell_screen.h"
#include "console/host.h"
#include "pixel/vga.h"

namespace reelix {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class PixelScreen {
 public:
  static constexpr int kWidth = vga::kWidth;
  static constexpr int kHeight = vga::kHeight;
  static constexpr int kStride = kWidth * 4;

  // A black picture, all of which the first update draws.
  PixelScreen();

  // Brings the picture to this screen, cursor and blink phase. Returns the
  // rectangles drawn again, top to bottom, without overlaps; empty when the
  // picture did not change.
  const std::vector<PixelRect>& update(const CellScreen& screen, CursorState cursor,
                                       vga::BlinkPhase phase);

  // Pixels top row first, 4 bytes each: red, green, blue, alpha (always 255).
  const std::uint8_t* rgba() const { return pixels_.data(); }
  // The colour of one pixel as 0xRRGGBB.
  std::uint32_t pixel(int x, int y) const;

  // When the picture next changes by itself, after `nowNs`: at the next blink
  // flip while a cell blinks or the cursor shows; otherwise never.
  std::optional<std::int64_t> nextChangeNs(std::int64_t nowNs) const;

 private:
  void drawCell(int row, int col, const Cell& cell, bool cursorHere, vga::BlinkPhase phase);
  // The index of the cell the cursor is drawn in, or -1.
  static int cursorCell(CursorState cursor, vga::BlinkPhase phase);

  std::vector<std::uint8_t> pixels_;
  std::vector<PixelRect> changed_;
  CellScreen shown_;
  int shownCursorCell_ = -1;
  bool cursorVisible_ = false;
  vga::BlinkPhase shownPhase_;
  bool drawn_ = false;
  // The cells that blink (indices row by row), and their rectangles as update
  // reports them.
  std::vector<int> blinkingCells_;
  std::vector<PixelRect> blinkingRects_;
};

}  // namespace reelix
