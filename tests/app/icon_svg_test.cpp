// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/window_icon.h"

namespace reelix {
namespace {

// The scalable icon, painted back pixel by pixel from its rectangles, is the
// cabinet's own picture, shown 1.35 times as tall per pixel and centred on a
// square as the PNG icons are.
TEST(IconSvg, TheCabinetsOwnPixels) {
  const CabinetPicture picture = cabinetPicture();
  ASSERT_GT(picture.width, 0);
  const std::string svg = cabinetIconSvg();
  const int w = picture.width, h = picture.height;
  // A picture 40 wide and 100 high gives a side of 135, and is then moved 47.5 to the right and 0
  // down.
  const double side = std::max(w, static_cast<int>(h * 1.35));
  char head[200];
  // %g drops trailing zeros, so 135.0 is looked for as "135"; the icon has to write its numbers
  // the same way.
  std::snprintf(head, sizeof head, "viewBox=\"0 0 %g %g\"", side, side);
  EXPECT_NE(svg.find(head), std::string::npos) << svg.substr(0, 300);
  std::snprintf(head, sizeof head, "<g transform=\"translate(%g %g) scale(1 1.35)\">",
                (side - w) / 2, (side - h * 1.35) / 2);
  EXPECT_NE(svg.find(head), std::string::npos) << svg.substr(0, 300);
  std::snprintf(head, sizeof head, "<rect width=\"%d\" height=\"%d\" fill=\"#000000\"/>", w, h);
  ASSERT_NE(svg.find(head), std::string::npos);

  // Starts as the black rectangle leaves it, so black pixels need no path of their own.
  std::vector<std::uint32_t> painted(static_cast<std::size_t>(w) * h, 0);  // black ground
  int paths = 0;
  const std::string open = "<path fill=\"#";
  for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at), ++paths) {
    at += open.size();
    const auto colour = static_cast<std::uint32_t>(std::stoul(svg.substr(at, 6), nullptr, 16));
    // Six hex digits are followed by these five characters, which is why the path data starts 11
    // further on.
    ASSERT_EQ(svg.compare(at + 6, 5, "\" d=\""), 0);
    const std::size_t from = at + 11, to = svg.find('"', from);
    // Nothing but rectangles "Mx yhWvHh-Wz".
    int x, y, bw, bh, back, used;
    // %n stores how many characters were read and is not counted in the result, hence 5 for six
    // variables. "M2 3h4v1h-4z" moves p on by 12 and paints columns 2 to 5 of row 3.
    for (std::size_t p = from; p < to; p += static_cast<std::size_t>(used)) {
      ASSERT_EQ(std::sscanf(svg.c_str() + p, "M%d %dh%dv%dh-%dz%n", &x, &y, &bw, &bh, &back, &used),
                5)
          << svg.substr(p, 40);
      // The way back must be as long as the way out, or the shape is no rectangle. The two checks
      // after it stop the test before a write past the right or bottom edge.
      ASSERT_EQ(back, bw);
      ASSERT_LE(x + bw, w);
      ASSERT_LE(y + bh, h);
      for (int yy = y; yy < y + bh; ++yy)
        for (int xx = x; xx < x + bw; ++xx) painted[static_cast<std::size_t>(yy) * w + xx] = colour;
    }
    // The next search begins at this path's closing quote, so no path is painted twice.
    at = to;
  }
  EXPECT_GT(paths, 3);
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Four bytes a pixel, with the fourth not compared. Red 255, green 128 and blue 0 become
      // 0xFF8000, the order of the fill's hex digits.
      const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      const std::uint32_t want = (p[0] << 16) | (p[1] << 8) | p[2];
      // Counted rather than checked one by one, so a shifted picture gives one failure with a
      // total instead of one per pixel.
      if (painted[static_cast<std::size_t>(y) * w + x] != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace reelix
