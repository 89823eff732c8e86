// PNG files of RGBA pictures, still or animated (APNG), compressed with zlib.
// Pictures of at most 256 colours (alpha included) are written with a palette,
// so a text screen of 16 colours takes a few kilobytes; others as RGBA, each
// row with the filter that suits it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reelix::png {

struct Picture {
  int width = 0;
  int height = 0;
  // width * height pixels, top row first, 4 bytes each: red, green, blue, alpha.
  std::vector<std::uint8_t> rgba;
};

// A picture out of a larger one: the rectangle at x, y of width by height
// pixels, each pixel repeated `scale` times across and down.
Picture crop(const std::uint8_t* rgba, int stride, int x, int y, int width, int height,
             int scale = 1);

// The bytes of a PNG file of the picture.
std::string encode(const Picture& picture);

// An animated PNG that plays the frames in a loop, each shown for its delay in
// milliseconds; viewers without animation show the first frame. A later frame
// may cover only part of the first one's area, at x, y (say, just what
// changed): the rest stays as the frame before left it.
struct Frame {
  Picture picture;
  int delayMs = 100;
  int x = 0;
  int y = 0;
};
std::string encodeAnimated(const std::vector<Frame>& frames);

}  // namespace reelix::png
