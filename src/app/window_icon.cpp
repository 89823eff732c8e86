/*
 * Draws the cabinet once through a throwaway game on null devices, turns that text screen into
 * pixels and crops it to the cells the cabinet covers. Both icon makers start from this cropped
 * picture: one averages it down to a bitmap, the other merges its pixels into coloured rectangles
 * for SVG. Each stretches the height by 1.35 and centres the result in a square. An empty picture
 * comes out of either as an empty result. Nothing is kept between calls, so each call draws the
 * cabinet anew.
 */
#include "app/window_icon.h"

#include <algorithm>
#include <map>
#include <string>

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
  // The box starts inside out, so the first covered cell sets all four sides. If no cell is
  // covered, bottom stays above top, which is how cabinetPicture knows.
  int top = CellScreen::kRows, bottom = 0, left = CellScreen::kCols, right = 0;
};

CellBox cabinetBox(const CellScreen& s) {
  CellBox b;
  for (int r = 1; r <= CellScreen::kRows; ++r)
    for (int c = 1; c <= CellScreen::kCols; ++c) {
      const Cell& cell = s.at(r, c);
      // Only the background counts for a blank: the name plate's blanks on red belong to the
      // cabinet, while the one wiped at the end of the marquee does not.
      if ((cell.ch == ' ' || cell.ch == 0) && attrBg(cell.attr) == 0) continue;
      b.top = std::min(b.top, r);
      b.bottom = std::max(b.bottom, r);
      b.left = std::min(b.left, c);
      b.right = std::max(b.right, c);
    }
  return b;
}

}  // namespace

CabinetPicture cabinetPicture() {
  NullHost host;
  Console console(host.host());
  Game game(console);
  drawCabinet(game);
  PixelScreen picture;
  picture.update(console.screen(), CursorState{}, vga::BlinkPhase{});
  const CellBox box = cabinetBox(console.screen());
  if (box.bottom < box.top) return {};
  CabinetPicture out;
  // Cells count from 1 and pixels from 0. The drawing spans columns 15 to 59, so x0 is 14 cell
  // widths and the picture is 45 cells wide.
  const int x0 = (box.left - 1) * vga::kCellWidth, y0 = (box.top - 1) * vga::kCellHeight;
  out.width = (box.right - box.left + 1) * vga::kCellWidth;
  out.height = (box.bottom - box.top + 1) * vga::kCellHeight;
  out.rgba.reserve(static_cast<std::size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    // The source rows are a whole screen wide and the cropped ones only out.width, so each row is
    // found by the screen's width and copied by itself.
    const std::uint8_t* row =
        picture.rgba() + (static_cast<std::size_t>(y0 + y) * PixelScreen::kWidth + x0) * 4;
    out.rgba.insert(out.rgba.end(), row, row + static_cast<std::size_t>(out.width) * 4);
  }
  return out;
}

std::vector<std::uint8_t> cabinetIcon(int size) {
  if (size < 16 || size > 1024) return {};
  const CabinetPicture picture = cabinetPicture();
  if (picture.rgba.empty()) return {};
  const int w = picture.width, h = picture.height;
  // On a 4:3 monitor a pixel is 1.35 times as tall as wide.
  const double shownH = h * 1.35;
  // The longer side fills the square. A picture of 400 by 200 is shown 270 high; at size 64 the
  // scale is 0.16, giving 64 by 43 pixels with 10 empty rows above and 11 below.
  const double scale = size / std::max<double>(w, shownH);
  const int outW = std::max(1, static_cast<int>(w * scale + 0.5));
  const int outH = std::max(1, static_cast<int>(shownH * scale + 0.5));
  const std::vector<AreaSpan> columns = areaSpans(w, outW);
  const std::vector<AreaSpan> rows = areaSpans(h, outH);
  // Zero bytes are transparent, so whatever the picture does not reach needs no further work.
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
              picture.rgba.data() + (static_cast<std::size_t>(rs.first + static_cast<int>(i)) * w +
                                     static_cast<std::size_t>(cs.first + static_cast<int>(j))) *
                                        4;
          const unsigned weight = rs.weights[i] * cs.weights[j];
          for (int k = 0; k < 3; ++k) sum[k] += p[k] * weight;
        }
      std::uint8_t* out = &icon[(static_cast<std::size_t>(oy + y) * size + ox + x) * 4];
      // The shift expects the weights of one output pixel to total 65536, and adding half of that
      // rounds to nearest. Half black and half white gives 255 * 32768, which comes out as 128.
      for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>((sum[k] + 32768) >> 16);
      out[3] = 255;
    }
  return icon;
}

namespace {

// Reads three bytes and leaves alpha out: 0, 170, 0 becomes #00aa00.
std::string hexColour(const std::uint8_t* p) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (int k = 0; k < 3; ++k) {
    out += kDigits[p[k] >> 4];
    out += kDigits[p[k] & 15];
  }
  return out;
}

}  // namespace

std::string cabinetIconSvg() {
  const CabinetPicture picture = cabinetPicture();
  if (picture.rgba.empty()) return {};
  const int w = picture.width, h = picture.height;
  auto at = [&](int x, int y) { return &picture.rgba[(static_cast<std::size_t>(y) * w + x) * 4]; };
  // Runs of one colour along each row; a run that has the same place and
  // colour as the one under it grows down into a rectangle. Black is the
  // ground, drawn whole first.
  struct Run {
    int x, length, top, rows;
    std::string colour;
  };
  // Open holds the rectangles that reached the row above and may still grow; done holds those that
  // cannot.
  std::vector<Run> done, open;
  for (int y = 0; y < h; ++y) {
    std::vector<Run> row;
    for (int x = 0; x < w;) {
      int end = x + 1;
      while (end < w && std::equal(at(x, y), at(x, y) + 3, at(end, y))) ++end;
      const std::string colour = hexColour(at(x, y));
      if (colour != "#000000") row.push_back({x, end - x, y, 1, colour});
      x = end;
    }
    std::vector<Run> next;
    for (Run& r : row) {
      // A run at x 3, length 5, first seen in row 10 has top 10 and rows 1, so it matches the same
      // run in row 11 and becomes two rows high.
      auto same = std::find_if(open.begin(), open.end(), [&](const Run& o) {
        return o.x == r.x && o.length == r.length && o.colour == r.colour && o.top + o.rows == y;
      });
      if (same != open.end()) {
        ++same->rows;
        next.push_back(*same);
        // The grown run is copied before it is erased, as erasing ends the iterator's use. What is
        // left in open after the row was not continued and moves to done.
        open.erase(same);
      } else {
        next.push_back(r);
      }
    }
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  // On a 4:3 monitor a pixel is 1.35 times as tall as wide; the square is
  // as wide as the taller of the two sides.
  const double shownH = h * 1.35;
  const double side = std::max<double>(w, shownH);
  std::map<std::string, std::string> paths;
  // Each colour gets one path of many closed rectangles; the run above adds M3 10h5v2h-5z. They
  // never overlap, so the order of the colours does not affect the picture.
  for (const Run& r : done)
    paths[r.colour] += "M" + std::to_string(r.x) + " " + std::to_string(r.top) + "h" +
                       std::to_string(r.length) + "v" + std::to_string(r.rows) + "h-" +
                       std::to_string(r.length) + "z";
  // std::to_string writes six decimals, so 540.000000 becomes 540 and 12.500000 becomes 12.5. The
  // decimal point stops the trimming before it can eat zeros of the whole part.
  auto number = [](double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  };
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      number(side) + "\" height=\"" + number(side) + "\" viewBox=\"0 0 " + number(side) + " " +
      number(side) + "\" shape-rendering=\"crispEdges\">\n";
  // The scale applies first and the shift after it, so the shift is in units of the square while
  // the paths keep whole pixel coordinates.
  svg += "<g transform=\"translate(" + number((side - w) / 2) + " " + number((side - shownH) / 2) +
         ") scale(1 1.35)\">\n";
  svg += "<rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
         "\" fill=\"#000000\"/>\n";
  for (const auto& [colour, d] : paths) svg += "<path fill=\"" + colour + "\" d=\"" + d + "\"/>\n";
  return svg + "</g>\n</svg>\n";
}

}  // namespace reelix
