// Reads the game's window from a screenshot: the cells its picture shows, read
// back from the pixels (each cell's two colours and the glyph they draw), and
// whether the window shows exactly the pixel screen's drawing of those cells,
// scaled as the window scales it.
//
//   window_picture_check text SHOT
//       prints the rows of the cells the window shows as text, then the cursor
//   window_picture_check compare SHOT
//       succeeds when the window shows exactly the drawing of the cells it is
//       read as, in one of the blink and cursor phases
//   window_picture_check reference WHEELFILE KEYS SKIP SHOT
//       succeeds when each cell the window shows looks as the headless host's
//       after the same keys (a key each time the game waits; "\r" a carriage
//       return), in either blink phase, but for the rows listed in SKIP
//       ("5,7,9", or "-" for none: rows that depend on the clock)
//
// SHOT is four arguments: SHOT.rgb SHOT_W SHOT_H X,Y,W,H: the screen's raw RGB
// bytes (import -window root -depth 8 rgb:FILE), its size, and where the
// window's W x H pixels sit in it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "pixel/window_scaler.h"
#include "pixel/pixel_screen.h"
#include "pixel/vga_font.h"
#include "scripted_visit.h"

namespace {

using namespace reelix;

int usage() {
  std::fputs(
      "usage: window_picture_check text SHOT.rgb SHOT_W SHOT_H X,Y,W,H\n"
      "       window_picture_check compare SHOT.rgb SHOT_W SHOT_H X,Y,W,H\n"
      "       window_picture_check reference WHEELFILE KEYS SKIP SHOT.rgb SHOT_W SHOT_H X,Y,W,H\n",
      stderr);
  return 2;
}

struct Shot {
  std::vector<unsigned char> rgb;
  int width = 0;
  int height = 0;
  // The window within it.
  int x = 0, y = 0, w = 0, h = 0;
  std::uint32_t at(int wx, int wy) const {
    const unsigned char* p =
        &rgb[(static_cast<std::size_t>(y + wy) * width + static_cast<std::size_t>(x + wx)) * 3];
    return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

std::optional<Shot> loadShot(char** arg, std::string& why) {
  Shot s;
  std::ifstream in(arg[0], std::ios::binary);
  s.rgb.assign(std::istreambuf_iterator<char>(in), {});
  s.width = std::atoi(arg[1]);
  s.height = std::atoi(arg[2]);
  if (std::sscanf(arg[3], "%d,%d,%d,%d", &s.x, &s.y, &s.w, &s.h) != 4 || s.width <= 0 ||
      s.height <= 0 || s.rgb.size() != static_cast<std::size_t>(s.width) * s.height * 3 ||
      s.x < 0 || s.y < 0 || s.w <= 0 || s.h <= 0 || s.x + s.w > s.width || s.y + s.h > s.height) {
    why = "the screenshot and the window do not fit";
    return std::nullopt;
  }
  return s;
}

std::uint32_t rgbOf(int colour) {
  const vga::Rgb& c = vga::kPalette[static_cast<std::size_t>(colour)];
  return static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b;
}

int paletteIndex(std::uint32_t rgb) {
  for (int i = 0; i < 16; ++i)
    if (rgbOf(i) == rgb) return i;
  return -1;
}

// The palette colour nearest to a pixel.
int nearestColour(int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    const vga::Rgb& c = vga::kPalette[static_cast<std::size_t>(i)];
    const long d = (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b);
    if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

std::vector<AreaSpan> spans(int source, int out) {
  return out >= source ? sharpSpans(source, out) : areaSpans(source, out);
}

// The 720 x 400 picture as palette colours, read from the window rows and
// columns that show one picture row or column exactly. A picture row that no
// window row shows alone is worked out from a row that mixes it with a
// neighbour read exactly.
bool readPicture(const Shot& shot, std::vector<int>& picture, std::string& why) {
  constexpr int W = PictureScaler::kSourceW, H = PictureScaler::kSourceH;
  const PictureRect rect = pictureRect(shot.w, shot.h);
  const std::vector<AreaSpan> rows = spans(H, rect.h), cols = spans(W, rect.w);
  std::vector<int> column(W, -1);
  for (int o = 0; o < rect.w; ++o)
    if (cols[static_cast<std::size_t>(o)].weights.size() == 1)
      column[static_cast<std::size_t>(cols[static_cast<std::size_t>(o)].first)] = rect.x + o;
  for (int x = 0; x < W; ++x)
    if (column[static_cast<std::size_t>(x)] < 0) {
      why = "the window is too narrow to read (" + std::to_string(rect.w) + " pixels)";
      return false;
    }
  picture.assign(static_cast<std::size_t>(W) * H, -1);
  std::vector<bool> known(H, false);
  for (int o = 0; o < rect.h; ++o) {
    const AreaSpan& r = rows[static_cast<std::size_t>(o)];
    if (r.weights.size() != 1 || known[static_cast<std::size_t>(r.first)]) continue;
    for (int x = 0; x < W; ++x) {
      const std::uint32_t p = shot.at(column[static_cast<std::size_t>(x)], rect.y + o);
      const int colour = paletteIndex(p);
      if (colour < 0) {
        char text[96];
        std::snprintf(text, sizeof text, "window pixel %d,%d (%06x) is no VGA colour",
                      column[static_cast<std::size_t>(x)], rect.y + o, p);
        why = text;
        return false;
      }
      picture[static_cast<std::size_t>(r.first) * W + x] = colour;
    }
    known[static_cast<std::size_t>(r.first)] = true;
  }
  for (int y = 0; y < H; ++y) {
    if (known[static_cast<std::size_t>(y)]) continue;
    // The mixed row that gives this picture row the most weight, beside one
    // read exactly.
    int bestRow = -1, bestWeight = 0, other = -1;
    for (int o = 0; o < rect.h; ++o) {
      const AreaSpan& r = rows[static_cast<std::size_t>(o)];
      if (r.weights.size() != 2 || (r.first != y && r.first + 1 != y)) continue;
      const int mine = r.first == y ? 0 : 1;
      const int neighbour = r.first + 1 - mine;
      if (!known[static_cast<std::size_t>(neighbour)]) continue;
      if (r.weights[static_cast<std::size_t>(mine)] > bestWeight) {
        bestWeight = r.weights[static_cast<std::size_t>(mine)];
        bestRow = o;
        other = neighbour;
      }
    }
    if (bestRow < 0 || bestWeight < 32) {
      why = "picture row " + std::to_string(y) + " cannot be read from the window";
      return false;
    }
    const int otherWeight = 256 - bestWeight;
    for (int x = 0; x < W; ++x) {
      const std::uint32_t p = shot.at(column[static_cast<std::size_t>(x)], rect.y + bestRow);
      const std::uint32_t n = rgbOf(picture[static_cast<std::size_t>(other) * W + x]);
      int channel[3];
      for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        const int mixed = static_cast<int>(p >> shift & 0xff);
        const int known = static_cast<int>(n >> shift & 0xff);
        channel[k] = (mixed * 256 - known * otherWeight + bestWeight / 2) / bestWeight;
      }
      picture[static_cast<std::size_t>(y) * W + x] =
          nearestColour(channel[0], channel[1], channel[2]);
    }
    known[static_cast<std::size_t>(y)] = true;
  }
  return true;
}

// The glyph drawn in a cell with these foreground pixels (9 bits a row,
// leftmost in bit 8), rows 13 and 14 left out where the cursor covers them;
// printable characters first. -1 when none draws them.
int glyphDrawing(const std::array<unsigned, 16>& bits, bool cursor) {
  auto drawn = [&](int code) {
    const std::uint8_t* rows = vga::glyph(static_cast<std::uint8_t>(code));
    const bool ninth = vga::extendsToNinthColumn(static_cast<std::uint8_t>(code));
    for (int y = 0; y < 16; ++y) {
      if (cursor && y >= vga::kCursorFirstRow && y <= vga::kCursorLastRow) continue;
      const unsigned want = (unsigned{rows[y]} << 1) | (ninth ? (rows[y] & 1u) : 0u);
      if (want != bits[static_cast<std::size_t>(y)]) return false;
    }
    return true;
  };
  for (int code = 32; code < 127; ++code)
    if (drawn(code)) return code;
  for (int code = 0; code < 256; ++code)
    if ((code < 32 || code >= 127) && drawn(code)) return code;
  return -1;
}

// The cells that draw the picture; the cursor where a cell shows it.
bool readCells(const std::vector<int>& picture, CellScreen& cells, CursorState& cursor,
               std::string& why) {
  cursor = CursorState{1, 1, false};
  for (int row = 1; row <= CellScreen::kRows; ++row)
    for (int col = 1; col <= CellScreen::kCols; ++col) {
      const int x0 = (col - 1) * vga::kCellWidth, y0 = (row - 1) * vga::kCellHeight;
      auto at = [&](int x, int y) {
        return picture[static_cast<std::size_t>(y0 + y) * PictureScaler::kSourceW +
                       static_cast<std::size_t>(x0 + x)];
      };
      std::vector<int> colours;
      for (int y = 0; y < vga::kCellHeight; ++y)
        for (int x = 0; x < vga::kCellWidth; ++x)
          if (std::find(colours.begin(), colours.end(), at(x, y)) == colours.end())
            colours.push_back(at(x, y));
      const std::string where = "cell " + std::to_string(row) + "," + std::to_string(col);
      if (colours.size() > 2) {
        why = where + " shows more than two colours";
        return false;
      }
      if (colours.size() == 1) {
        // All one colour: a blank on it, or a full block where it cannot be a
        // background.
        const int c = colours[0];
        cells.at(row, col) = c < 8 ? Cell{' ', makeAttr(7, c)} : Cell{219, makeAttr(c, 0)};
        continue;
      }
      bool found = false;
      for (bool withCursor : {false, true}) {
        for (int pick = 0; pick < 2 && !found; ++pick) {
          const int fg = colours[static_cast<std::size_t>(pick)];
          const int bg = colours[static_cast<std::size_t>(1 - pick)];
          if (bg >= 8) continue;
          std::array<unsigned, 16> bits{};
          for (int y = 0; y < vga::kCellHeight; ++y)
            for (int x = 0; x < vga::kCellWidth; ++x)
              if (at(x, y) == fg) bits[static_cast<std::size_t>(y)] |= 1u << (8 - x);
          if (withCursor) {
            bool covered = true;
            for (int y = vga::kCursorFirstRow; y <= vga::kCursorLastRow; ++y)
              covered = covered && bits[static_cast<std::size_t>(y)] == 0x1ffu;
            if (!covered) continue;
          }
          const int code = glyphDrawing(bits, withCursor);
          if (code < 0) continue;
          cells.at(row, col) = Cell{static_cast<std::uint8_t>(code), makeAttr(fg, bg)};
          if (withCursor) cursor = CursorState{row, col, true};
          found = true;
        }
        if (found) break;
      }
      if (!found) {
        why = where + " shows no glyph of the font";
        return false;
      }
    }
  return true;
}

// The cells the window shows; false, having said why, when it cannot be read.
bool readWindow(const Shot& shot, CellScreen& cells, CursorState& cursor) {
  std::vector<int> picture;
  std::string why;
  if (readPicture(shot, picture, why) && readCells(picture, cells, cursor, why)) return true;
  std::fprintf(stderr, "window_picture_check: %s\n", why.c_str());
  return false;
}

// Pixels of the window that differ from the drawing of the cells in this phase.
long mismatches(const CellScreen& cells, CursorState cursor, vga::BlinkPhase phase,
                const Shot& shot, std::string& first) {
  PixelScreen picture;
  picture.update(cells, cursor, phase);
  PictureScaler scaler;
  scaler.setRect(pictureRect(shot.w, shot.h));
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(shot.w) * shot.h, 0);
  for (std::uint32_t& p : frame) {
    const unsigned char black[4] = {0, 0, 0, 255};
    std::memcpy(&p, black, 4);
  }
  scaler.draw(picture.rgba(), frame.data(), shot.w);
  long bad = 0;
  for (int y = 0; y < shot.h; ++y)
    for (int x = 0; x < shot.w; ++x) {
      unsigned char want[4];
      std::memcpy(want, &frame[static_cast<std::size_t>(y) * shot.w + x], 4);
      const std::uint32_t wanted =
          static_cast<std::uint32_t>(want[0]) << 16 | want[1] << 8 | want[2];
      const std::uint32_t got = shot.at(x, y);
      if (got != wanted && bad++ == 0) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "first difference at window pixel %d,%d: shown %06x, drawn %06x", x, y, got,
                      wanted);
        first = line;
      }
    }
  return bad;
}

int compare(const Shot& shot) {
  CellScreen cells;
  CursorState cursor;
  if (!readWindow(shot, cells, cursor)) return 1;
  long best = -1;
  std::string first;
  for (bool text : {true, false})
    for (bool shownCursor : {true, false}) {
      std::string where;
      long bad = mismatches(cells, cursor, vga::BlinkPhase{text, shownCursor}, shot, where);
      if (bad == 0) return 0;
      if (best < 0 || bad < best) {
        best = bad;
        first = where;
      }
    }
  std::fprintf(stderr, "window_picture_check: %ld pixels differ; %s\n", best, first.c_str());
  return 1;
}

// The cells against the headless host's after the same keys: each cell's
// pixels as the pixel screen draws it, the cursor left out.
int reference(const char* wheel, std::string keys, const char* skip, const Shot& shot) {
  for (std::size_t at; (at = keys.find("\\r")) != std::string::npos;) keys.replace(at, 2, "\r");
  std::vector<bool> skipped(CellScreen::kRows + 1, false);
  if (std::strcmp(skip, "-") != 0) {
    std::stringstream list(skip);
    for (std::string row; std::getline(list, row, ',');) {
      const int r = std::atoi(row.c_str());
      if (r < 1 || r > CellScreen::kRows) return usage();
      skipped[static_cast<std::size_t>(r)] = true;
    }
  }
  CellScreen cells;
  CursorState cursor;
  if (!readWindow(shot, cells, cursor)) return 1;
  HeadlessHost host;
  playKeys(host, wheel, keys);
  PixelScreen shown, wanted[2];
  shown.update(cells, CursorState{}, vga::BlinkPhase{true, false});
  wanted[0].update(host.presented(), CursorState{}, vga::BlinkPhase{true, false});
  wanted[1].update(host.presented(), CursorState{}, vga::BlinkPhase{false, false});
  int bad = 0;
  for (int row = 1; row <= CellScreen::kRows; ++row) {
    if (skipped[static_cast<std::size_t>(row)]) continue;
    for (int col = 1; col <= CellScreen::kCols; ++col) {
      if (cursor.visible && cursor.row == row && cursor.col == col) continue;
      bool same[2] = {true, true};
      for (int y = 0; y < vga::kCellHeight; ++y)
        for (int x = 0; x < vga::kCellWidth; ++x) {
          const int px = (col - 1) * vga::kCellWidth + x, py = (row - 1) * vga::kCellHeight + y;
          for (int phase = 0; phase < 2; ++phase)
            same[phase] = same[phase] && shown.pixel(px, py) == wanted[phase].pixel(px, py);
        }
      if (same[0] || same[1]) continue;
      if (bad++ < 5)
        std::fprintf(stderr,
                     "window_picture_check: cell %d,%d shows %02x in %02x, not %02x in %02x\n", row,
                     col, cells.at(row, col).ch, cells.at(row, col).attr,
                     host.presented().at(row, col).ch, host.presented().at(row, col).attr);
    }
  }
  if (bad > 0) std::fprintf(stderr, "window_picture_check: %d cells differ\n", bad);
  return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  const int shotArg = mode == "reference" ? 5 : 2;
  if (argc != shotArg + 4) return usage();
  std::string why;
  std::optional<Shot> shot = loadShot(argv + shotArg, why);
  if (!shot) {
    std::fprintf(stderr, "window_picture_check: %s\n", why.c_str());
    return 2;
  }
  if (mode == "text") {
    CellScreen cells;
    CursorState cursor;
    if (!readWindow(*shot, cells, cursor)) return 1;
    for (int r = 1; r <= CellScreen::kRows; ++r) std::cout << cells.rowText(r) << '\n';
    std::cout << "cursor " << cursor.row << ' ' << cursor.col
              << (cursor.visible ? " shown" : " hidden") << '\n';
    return 0;
  }
  if (mode == "compare") return compare(*shot);
  if (mode == "reference") return reference(argv[2], argv[3], argv[4], *shot);
  return usage();
}
