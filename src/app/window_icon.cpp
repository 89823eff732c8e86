#include "app/window_icon.h"

#include <algorithm>

#include "cabinet/cabinet.h"
#include "console/console.h"
#include "game/game.h"
#include "pixel/pixel_screen.h"
#include "pixel/window_scaler.h"
#include "platform/null_devices.h"

namespace reelix {
namespace {

// The cells the cabinet covers: every cell that is not a blank on black.
struct CellBox {
  int top = CellScreen::kRows, bottom = 0, left = CellScreen::kCols, right = 0;
};

CellBox cabinetBox(const CellScreen& s) {
  CellBox b;
  for (int r = 1; r <= CellScreen::kRows; ++r)
    for (int c = 1; c <= CellScreen::kCols; ++c) {
      const Cell& cell = s.at(r, c);
      if ((cell.ch == ' ' || cell.ch == 0) && attrBg(cell.attr) == 0) continue;
      b.top = std::min(b.top, r);
      b.bottom = std::max(b.bottom, r);
      b.left = std::min(b.left, c);
      b.right = std::max(b.right, c);
    }
  return b;
}

}  // namespace

std::vector<std::uint8_t> cabinetIcon(int size) {
  if (size < 16 || size > 1024) return {};
  NullHost host;
  Console console(host.host());
  Game game(console);
  drawCabinet(game);
  PixelScreen picture;
  picture.update(console.screen(), CursorState{}, vga::BlinkPhase{});
  const CellBox box = cabinetBox(console.screen());
  if (box.bottom < box.top) return {};
  const int x0 = (box.left - 1) * vga::kCellWidth, y0 = (box.top - 1) * vga::kCellHeight;
  const int w = (box.right - box.left + 1) * vga::kCellWidth;
  const int h = (box.bottom - box.top + 1) * vga::kCellHeight;
  // On a 4:3 monitor a pixel is 1.35 times as tall as wide.
  const double shownH = h * 1.35;
  const double scale = size / std::max<double>(w, shownH);
  const int outW = std::max(1, static_cast<int>(w * scale + 0.5));
  const int outH = std::max(1, static_cast<int>(shownH * scale + 0.5));
  const std::vector<AreaSpan> columns = areaSpans(w, outW);
  const std::vector<AreaSpan> rows = areaSpans(h, outH);
  std::vector<std::uint8_t> icon(static_cast<std::size_t>(size) * size * 4, 0);
  const int ox = (size - outW) / 2, oy = (size - outH) / 2;
  for (int y = 0; y < outH; ++y)
    for (int x = 0; x < outW; ++x) {
      const AreaSpan& rs = rows[static_cast<std::size_t>(y)];
      const AreaSpan& cs = columns[static_cast<std::size_t>(x)];
      unsigned sum[3] = {0, 0, 0};
      for (std::size_t i = 0; i < rs.weights.size(); ++i)
        for (std::size_t j = 0; j < cs.weights.size(); ++j) {
          const std::uint8_t* p =
              picture.rgba() +
              (static_cast<std::size_t>(y0 + rs.first + static_cast<int>(i)) * PixelScreen::kWidth +
               static_cast<std::size_t>(x0 + cs.first + static_cast<int>(j))) *
                  4;
          const unsigned weight = rs.weights[i] * cs.weights[j];
          for (int k = 0; k < 3; ++k) sum[k] += p[k] * weight;
        }
      std::uint8_t* out = &icon[(static_cast<std::size_t>(oy + y) * size + ox + x) * 4];
      for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>((sum[k] + 32768) >> 16);
      out[3] = 255;
    }
  return icon;
}

}  // namespace reelix
