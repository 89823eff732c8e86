// How sharp the window's picture is: the share of its pixels that are not one
// of the sixteen palette colours (a pixel mixed from two picture rows or
// columns), for a screen the headless host reaches after a row of keys,
// scaled into a window of each size given.
//
//   picture_sharpness WHEELFILE KEYS WxH...
//
// Prints one line a size: the size, the picture's rectangle, the share of its
// pixels that are mixed, and the share of its rows that hold a mixed pixel.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "pixel/pixel_screen.h"
#include "pixel/vga.h"
#include "pixel/window_scaler.h"
#include "scripted_visit.h"

int main(int argc, char** argv) {
  using namespace reelix;
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s WHEELFILE KEYS WxH...\n", argv[0]);
    return 2;
  }
  HeadlessHost host;
  playKeys(host, argv[1], argv[2]);

  PixelScreen pixels;
  pixels.update(host.presented(), host.presentedCursor(), vga::BlinkPhase{});
  std::set<std::uint32_t> palette;
  for (int y = 0; y < PictureScaler::kSourceH; ++y)
    for (int x = 0; x < PictureScaler::kSourceW; ++x) {
      std::uint32_t p;
      std::memcpy(&p, pixels.rgba() + static_cast<std::size_t>(y) * PixelScreen::kStride + 4 * x,
                  4);
      palette.insert(p);
    }
  for (int i = 3; i < argc; ++i) {
    int w = 0, h = 0;
    if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1) return 2;
    PictureScaler scaler;
    const PictureRect r = pictureRect(w, h);
    scaler.setRect(r);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(w) * h, 0);
    scaler.draw(pixels.rgba(), frame.data(), w);
    long mixed = 0, mixedRows = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
      long inRow = 0;
      for (int x = r.x; x < r.x + r.w; ++x)
        inRow += palette.count(frame[static_cast<std::size_t>(y) * w + x]) == 0;
      mixed += inRow;
      mixedRows += inRow > 0;
    }
    std::printf(
        "%dx%d: picture %dx%d at %d,%d; mixed pixels %.2f%%, rows with a mixed pixel %ld of %d\n",
        w, h, r.w, r.h, r.x, r.y, 100.0 * mixed / (static_cast<double>(r.w) * r.h), mixedRows, r.h);
  }
  return 0;
}
