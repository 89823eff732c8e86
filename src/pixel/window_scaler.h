// Where the 720 x 400 picture goes in a window, and how it is enlarged there.
//
// The PC's picture was made for 4:3 monitors, so it is shown 4:3: as wide as
// 720 times a whole number, and 1.35 times as tall per pixel as wide. Rows are
// enlarged "sharp bilinear": as if each picture row were first repeated a
// whole number of times (the fewest that make the picture at least as tall as
// the window's rectangle) and that tall picture then shrunk smoothly. A window
// row shows one picture row exactly unless it lies within half a repeated row
// of the edge between two, and then it mixes those two: fewer mixed rows than
// mixing by area, and never a row one window pixel taller than its
// neighbours. The rest of the window is black.
#pragma once

#include <cstdint>
#include <vector>

namespace reelix {

struct PictureRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// The largest 4:3 place for the picture in a window of that size: 720 x 540
// times the biggest whole number that fits, or, in a window smaller than
// 720 x 540, the largest 4:3 rectangle (then shrunk by area).
PictureRect pictureRect(int windowW, int windowH);

// The source pixels one output pixel covers when `source` pixels are made
// `out` pixels by area, with weights (in 256ths) that sum to 256.
struct AreaSpan {
  int first = 0;
  std::vector<std::uint16_t> weights;
};
std::vector<AreaSpan> areaSpans(int source, int out);
// The same for enlarging `source` pixels to `out` (at least as many): each
// source pixel repeated the fewest whole times that reach `out`, then mixed
// linearly down to `out`. At most two source pixels, side by side, an output
// pixel; a whole-number factor gives exactly one.
std::vector<AreaSpan> sharpSpans(int source, int out);

// Enlarges (or shrinks) the picture into the rectangle of a window's pixels.
// Pixels are four bytes each, mixed byte by byte, so any 8-bit channel order
// passes through as it is; the window's pitch is in pixels.
class PictureScaler {
 public:
  static constexpr int kSourceW = 720;
  static constexpr int kSourceH = 400;

  void setRect(PictureRect rect);
  // Swaps the first and third byte of every pixel on the way (the picture's
  // red, green, blue, alpha to a window's blue, green, red, unused).
  void setSwapRedBlue(bool swap) { swapRedBlue_ = swap; }
  const PictureRect& rect() const { return rect_; }
  // Draws picture rows [firstRow, endRow), columns [firstCol, endCol), where
  // they land; returns the window rows touched, as [first, end).
  struct Rows {
    int first = 0;
    int end = 0;
  };
  Rows draw(const std::uint8_t* picture, std::uint32_t* window, int windowPitch, int firstRow = 0,
            int endRow = kSourceH, int firstCol = 0, int endCol = kSourceW) const;
  // The window columns that picture columns [firstCol, endCol) land on, as
  // [first, end).
  Rows columns(int firstCol, int endCol) const;

 private:
  PictureRect rect_;
  std::vector<AreaSpan> columns_;
  std::vector<AreaSpan> rows_;
  // Each column's picture column, when every column is exactly one (a whole
  // number of window pixels to a picture pixel); empty otherwise.
  std::vector<int> columnSource_;
  bool swapRedBlue_ = false;
};

}  // namespace reelix
