/*
 * Keeps a pixel picture of the text cells and repaints just the cells whose look has changed.
 * update compares each cell, the cursor and the two time phases with what it drew last, then
 * stores them as the new base for comparison. nextChangeNs answers from that stored state, so it
 * is meaningful after an update.
 */
#include "console/window/cell_picture.h"

#include <algorithm>
#include <limits>

namespace reelix {
namespace {

constexpr std::uint32_t kPalette[16] = {
    0xff000000, 0xff0000aa, 0xff00aa00, 0xff00aaaa, 0xffaa0000, 0xffaa00aa, 0xffaa5500, 0xffaaaaaa,
    0xff555555, 0xff5555ff, 0xff55ff55, 0xff55ffff, 0xffff5555, 0xffff55ff, 0xffffff55, 0xffffffff};

}  // namespace

CellPicture::CellPicture() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, kPalette[0]) {}

CellPicture::Rows CellPicture::update(const CellScreen& cells, CursorState cursor,
                                      std::int64_t nowNs) {
  // Even phases show, odd ones hide: at 300,000,000 ns the blink phase is 300,000,000 /
  // 228,571,428 = 1, so blinking cells are off.
  const bool blinkOn = (nowNs / kBlinkPhaseNs) % 2 == 0;
  const bool cursorOn = (nowNs / kCursorPhaseNs) % 2 == 0;
  // Starts inside out, so that min and max work from the first changed cell and the range counts
  // as empty if there is none.
  Rows rows{kHeight, 0};
  blinks_ = false;
  for (int r = 1; r <= CellScreen::kRows; ++r) {
    for (int c = 1; c <= CellScreen::kCols; ++c) {
      const Cell& cell = cells.at(r, c);
      const bool blinking = attrBlink(cell.attr);
      // Gathered before unchanged cells are skipped, because nextChangeNs needs to know of
      // blinking cells that were not redrawn too.
      blinks_ = blinks_ || blinking;
      const bool isCursor = cursor.visible && cursor.row == r && cursor.col == c;
      const bool wasCursor = drawnCursor_.visible && drawnCursor_.row == r && drawnCursor_.col == c;
      // A cell is also redrawn when the cursor has entered or left it, which wipes the old cursor.
      const bool same = !first_ && cell == drawn_.at(r, c) &&
                        !(blinking && blinkOn != drawnBlinkOn_) && isCursor == wasCursor &&
                        !(isCursor && cursorOn != drawnCursorOn_);
      if (same) continue;
      // A stand-in glyph: the character's cell in its colours.
      const std::uint32_t bg = kPalette[attrBg(cell.attr)];
      const bool ink = cell.ch != ' ' && cell.ch != 0 && cell.ch != 255 && (!blinking || blinkOn);
      const std::uint32_t fg = ink ? kPalette[attrFg(cell.attr)] : bg;
      for (int y = 0; y < 16; ++y) {
        std::uint32_t* line =
            pixels_.data() + static_cast<std::size_t>((r - 1) * 16 + y) * kWidth + (c - 1) * 9;
        for (int x = 0; x < 9; ++x) line[x] = (x >= 1 && x < 7 && y >= 3 && y < 13) ? fg : bg;
        if (isCursor && cursorOn && y >= 14) std::fill(line, line + 8, kPalette[attrFg(cell.attr)]);
      }
      rows.first = std::min(rows.first, (r - 1) * 16);
      rows.end = std::max(rows.end, r * 16);
    }
  }
  drawn_ = cells;
  drawnCursor_ = cursor;
  drawnBlinkOn_ = blinkOn;
  drawnCursorOn_ = cursorOn;
  first_ = false;
  return rows;
}

std::int64_t CellPicture::nextChangeNs(std::int64_t nowNs) const {
  std::int64_t next = std::numeric_limits<std::int64_t>::max();
  // The start of the next phase: from 300,000,000 ns that is 2 * 228,571,428 = 457,142,856.
  if (blinks_) next = (nowNs / kBlinkPhaseNs + 1) * kBlinkPhaseNs;
  if (drawnCursor_.visible) next = std::min(next, (nowNs / kCursorPhaseNs + 1) * kCursorPhaseNs);
  return next;
}

}  // namespace reelix
