#include "pixel/pixel_screen.h"

#include <array>
#include <cstring>

#include "pixel/vga_font.h"

namespace reelix {
namespace {

constexpr int kRows = CellScreen::kRows;
constexpr int kCols = CellScreen::kCols;

using Rgba = std::array<std::uint8_t, 4>;

constexpr std::array<Rgba, 16> kColours = [] {
  std::array<Rgba, 16> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = {vga::kPalette[i].r, vga::kPalette[i].g, vga::kPalette[i].b, 255};
  }
  return out;
}();

}  // namespace

PixelScreen::PixelScreen() : pixels_(static_cast<std::size_t>(kStride) * kHeight, 0) {
  for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
}

std::uint32_t PixelScreen::pixel(int x, int y) const {
  const std::uint8_t* p = pixels_.data() + static_cast<std::size_t>(y) * kStride + x * 4;
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

int PixelScreen::cursorCell(CursorState cursor, vga::BlinkPhase phase) {
  if (!cursor.visible || !phase.cursorShown) return -1;
  if (cursor.row < 1 || cursor.row > kRows || cursor.col < 1 || cursor.col > kCols) return -1;
  return (cursor.row - 1) * kCols + (cursor.col - 1);
}

void PixelScreen::drawCell(int row, int col, const Cell& cell, bool cursorHere,
                           vga::BlinkPhase phase) {
  const int fgIndex = attrFg(cell.attr);
  const Rgba& bg = kColours[attrBg(cell.attr)];
  // A blinking cell in its off phase shows its background only.
  const Rgba& fg = attrBlink(cell.attr) && !phase.textShown ? bg : kColours[fgIndex];
  const std::uint8_t* rows = vga::glyph(cell.ch);
  const bool ninth = vga::extendsToNinthColumn(cell.ch);
  std::uint8_t* line = pixels_.data() +
                       static_cast<std::size_t>((row - 1) * vga::kCellHeight) * kStride +
                       (col - 1) * vga::kCellWidth * 4;
  for (int y = 0; y < vga::kCellHeight; ++y, line += kStride) {
    // Nine bits, leftmost pixel in bit 8.
    unsigned bits = (unsigned{rows[y]} << 1) | (ninth ? (rows[y] & 1u) : 0u);
    if (cursorHere && y >= vga::kCursorFirstRow && y <= vga::kCursorLastRow) {
      // The cursor takes the cell's foreground colour, blinking or not.
      for (int x = 0; x < vga::kCellWidth; ++x) {
        std::memcpy(line + x * 4, kColours[fgIndex].data(), 4);
      }
      continue;
    }
    for (int x = 0; x < vga::kCellWidth; ++x) {
      std::memcpy(line + x * 4, ((bits >> (8 - x)) & 1u) ? fg.data() : bg.data(), 4);
    }
  }
}

namespace {

// Adds the run of cells [runStart, endCol) of a row (columns from 1) to the
// rectangles; a run under one just like it on the row above joins it.
void addRun(std::vector<PixelRect>& rects, int row, int runStart, int endCol) {
  const PixelRect rect{(runStart - 1) * vga::kCellWidth, (row - 1) * vga::kCellHeight,
                       (endCol - runStart) * vga::kCellWidth, vga::kCellHeight};
  PixelRect* above = rects.empty() ? nullptr : &rects.back();
  if (above && above->x == rect.x && above->width == rect.width &&
      above->y + above->height == rect.y) {
    above->height += rect.height;
  } else {
    rects.push_back(rect);
  }
}

}  // namespace

const std::vector<PixelRect>& PixelScreen::update(const CellScreen& screen, CursorState cursor,
                                                  vga::BlinkPhase phase) {
  changed_.clear();
  const bool blinkFlipped = phase.textShown != shownPhase_.textShown;
  const int oldCursor = shownCursorCell_;
  const int newCursor = cursorCell(cursor, phase);
  cursorVisible_ = cursorCell(cursor, {true, true}) >= 0;
  // Waiting, the same screen comes again and again: nothing to look at cell by
  // cell, and at a blink flip only the blinking cells to draw again.
  if (drawn_ && oldCursor == newCursor && screen == shown_) {
    shownPhase_ = phase;
    if (!blinkFlipped || blinkingCells_.empty()) return changed_;
    for (const int index : blinkingCells_) {
      const int row = index / kCols + 1, col = index % kCols + 1;
      drawCell(row, col, screen.at(row, col), index == newCursor, phase);
    }
    changed_ = blinkingRects_;
    return changed_;
  }
  blinkingCells_.clear();
  blinkingRects_.clear();
  for (int row = 1; row <= kRows; ++row) {
    int runStart = 0;    // first column of the run of redrawn cells, 0 when none
    int blinkStart = 0;  // first column of the run of blinking cells, 0 when none
    for (int col = 1; col <= kCols + 1; ++col) {
      bool redraw = false;
      bool blinks = false;
      if (col <= kCols) {
        const Cell& cell = screen.at(row, col);
        const int index = (row - 1) * kCols + (col - 1);
        blinks = attrBlink(cell.attr);
        if (blinks) blinkingCells_.push_back(index);
        redraw = !drawn_ || cell != shown_.at(row, col) || (blinks && blinkFlipped) ||
                 (oldCursor != newCursor && (index == oldCursor || index == newCursor));
        if (redraw) {
          drawCell(row, col, cell, index == newCursor, phase);
          shown_.at(row, col) = cell;
        }
      }
      if (redraw && runStart == 0) runStart = col;
      if (!redraw && runStart != 0) {
        addRun(changed_, row, runStart, col);
        runStart = 0;
      }
      if (blinks && blinkStart == 0) blinkStart = col;
      if (!blinks && blinkStart != 0) {
        addRun(blinkingRects_, row, blinkStart, col);
        blinkStart = 0;
      }
    }
  }
  drawn_ = true;
  shownPhase_ = phase;
  shownCursorCell_ = newCursor;
  return changed_;
}

std::optional<std::int64_t> PixelScreen::nextChangeNs(std::int64_t nowNs) const {
  if (cursorVisible_) return vga::nextCursorFlipNs(nowNs);
  if (!blinkingCells_.empty()) return vga::nextTextFlipNs(nowNs);
  return std::nullopt;
}

}  // namespace reelix
