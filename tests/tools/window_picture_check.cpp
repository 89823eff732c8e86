// Checks a screenshot of the game's window against the picture the window was
// given: the cells file the window writes (REELIX_WINDOW_CELLS), drawn by the
// pixel screen and scaled as the window scales it.
//
//   window_picture_check text CELLS
//       prints the cells' rows as text, then the cursor
//   window_picture_check compare CELLS SHOT.rgb SHOT_W SHOT_H X Y W H
//       SHOT.rgb: the screen's raw RGB bytes (import -window root -depth 8
//       rgb:FILE); the window's W x H pixels sit at X, Y. Succeeds when the
//       window shows the cells exactly, in one of the blink and cursor phases.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "hosts/window/window_host.h"
#include "pixel/pixel_screen.h"
#include "pixel/window_scaler.h"

namespace {

using namespace reelix;

int usage() {
  std::fputs(
      "usage: window_picture_check text CELLS\n"
      "       window_picture_check compare CELLS SHOT.rgb SHOT_W SHOT_H X Y W H\n",
      stderr);
  return 2;
}

// Pixels of the window that differ from the picture in this phase.
long mismatches(const CellScreen& cells, CursorState cursor, vga::BlinkPhase phase,
                const std::vector<unsigned char>& shot, int shotW, int x0, int y0, int w, int h,
                std::string& first) {
  PixelScreen picture;
  picture.update(cells, cursor, phase);
  PictureScaler scaler;
  scaler.setRect(pictureRect(w, h));
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(w) * h, 0);
  for (std::uint32_t& p : frame) {
    const unsigned char black[4] = {0, 0, 0, 255};
    std::memcpy(&p, black, 4);
  }
  scaler.draw(picture.rgba(), frame.data(), w);
  long bad = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char want[4];
      std::memcpy(want, &frame[static_cast<std::size_t>(y) * w + x], 4);
      const unsigned char* got =
          &shot[(static_cast<std::size_t>(y0 + y) * shotW + static_cast<std::size_t>(x0 + x)) * 3];
      if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
        if (bad++ == 0) {
          char line[160];
          std::snprintf(line, sizeof line,
                        "first difference at window pixel %d,%d: shown %02x%02x%02x, drawn "
                        "%02x%02x%02x",
                        x, y, got[0], got[1], got[2], want[0], want[1], want[2]);
          first = line;
        }
      }
    }
  return bad;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  CellScreen cells;
  CursorState cursor;
  if (!readCellsFile(argv[2], cells, cursor)) {
    std::fprintf(stderr, "window_picture_check: cannot read %s\n", argv[2]);
    return 2;
  }
  if (mode == "text" && argc == 3) {
    for (int r = 1; r <= CellScreen::kRows; ++r) std::cout << cells.rowText(r) << '\n';
    std::cout << "cursor " << cursor.row << ' ' << cursor.col
              << (cursor.visible ? " shown" : " hidden") << '\n';
    return 0;
  }
  if (mode != "compare" || argc != 10) return usage();
  const int shotW = std::atoi(argv[4]), shotH = std::atoi(argv[5]);
  const int x0 = std::atoi(argv[6]), y0 = std::atoi(argv[7]);
  const int w = std::atoi(argv[8]), h = std::atoi(argv[9]);
  std::ifstream in(argv[3], std::ios::binary);
  std::vector<unsigned char> shot((std::istreambuf_iterator<char>(in)), {});
  if (shotW <= 0 || shotH <= 0 || shot.size() != static_cast<std::size_t>(shotW) * shotH * 3 ||
      x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || x0 + w > shotW || y0 + h > shotH) {
    std::fprintf(stderr, "window_picture_check: the screenshot and the window do not fit\n");
    return 2;
  }
  long best = -1;
  std::string first;
  for (bool text : {true, false})
    for (bool shownCursor : {true, false}) {
      std::string where;
      long bad = mismatches(cells, cursor, vga::BlinkPhase{text, shownCursor}, shot, shotW, x0, y0,
                            w, h, where);
      if (bad == 0) return 0;
      if (best < 0 || bad < best) {
        best = bad;
        first = where;
      }
    }
  std::fprintf(stderr, "window_picture_check: %ld pixels differ; %s\n", best, first.c_str());
  return 1;
}
