#include "pixel/window_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace reelix {
namespace {

TEST(PictureRectTest, WholeNumberSizesOfTheFourByThreeShapeCentred) {
  struct Case {
    int w, h;
    PictureRect want;
  } cases[] = {
      {720, 540, {0, 0, 720, 540}},
      {1000, 600, {140, 30, 720, 540}},    // room for 1x only: letterboxed
      {1920, 1080, {240, 0, 1440, 1080}},  // a full HD screen: 2x
      {2200, 1100, {380, 10, 1440, 1080}},
      {640, 480, {0, 0, 640, 480}},  // smaller than 1x: the largest 4:3
      {400, 600, {0, 150, 400, 300}},
  };
  for (const Case& c : cases) {
    PictureRect r = pictureRect(c.w, c.h);
    EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.want.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.want.h) << c.w << "x" << c.h;
  }
}

// A picture whose pixel (x, y) has red = x % 256, green = y % 256, blue = 0x40
// on even columns and 0 on odd ones, alpha 255.
std::vector<std::uint8_t> pattern() {
  std::vector<std::uint8_t> p(720 * 400 * 4);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 720; ++x) {
      std::uint8_t* px = &p[(static_cast<std::size_t>(y) * 720 + x) * 4];
      px[0] = static_cast<std::uint8_t>(x % 256);
      px[1] = static_cast<std::uint8_t>(y % 256);
      px[2] = x % 2 == 0 ? 0x40 : 0;
      px[3] = 255;
    }
  return p;
}

std::uint8_t lane(std::uint32_t pixel, int i) {
  std::uint8_t b[4];
  std::memcpy(b, &pixel, 4);
  return b[i];
}

TEST(PictureScalerTest, ColumnsRepeatExactlyAndRowsMixOnlyAtTheEdgeBetweenTwoPictureRows) {
  const std::vector<std::uint8_t> picture = pattern();
  struct Case {
    int w, h;      // the window
    int x0, y0;    // where the picture lands
    int scale;     // its whole-number factor across
    int maxMixed;  // rows mixed, at most (mixing by area mixes about 400)
  } cases[] = {
      {720, 540, 0, 0, 1, 300},
      {1600, 1200, 80, 60, 2, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    std::vector<std::uint32_t> window(static_cast<std::size_t>(c.w) * c.h, 0);
    PictureScaler scaler;
    scaler.setRect(pictureRect(c.w, c.h));
    const int h = scaler.rect().h;
    PictureScaler::Rows rows = scaler.draw(picture.data(), window.data(), c.w);
    EXPECT_EQ(rows.first, c.y0);
    EXPECT_EQ(rows.end, c.y0 + h);
    auto at = [&](int x, int y) { return window[static_cast<std::size_t>(y) * c.w + x]; };
    if (c.x0 > 0) {
      EXPECT_EQ(at(c.x0 - 1, c.y0 + 10), 0u);  // the letterbox is left alone
      EXPECT_EQ(at(c.x0 + 720 * c.scale, c.y0 + 10), 0u);
    }
    for (int x : {0, 1, 2, 3, 700, 720 * c.scale - 1}) {
      EXPECT_EQ(lane(at(c.x0 + x, c.y0), 0), (x / c.scale) % 256) << x;
      EXPECT_EQ(lane(at(c.x0 + x, c.y0), 2), (x / c.scale) % 2 == 0 ? 0x40 : 0) << x;
    }
    // Each picture row repeated k times and shrunk linearly: a window row whose
    // centre lies in a picture row shows that row, unless the centre is within
    // half a repeated row of the row's edge; then it mixes the two rows there
    // (green is the picture row while that stays below 256).
    const int k = (h + 399) / 400;
    int mixedRows = 0;
    for (int y = 0; y < h && y * 400 / h < 250; ++y) {
      const std::uint32_t p = at(c.x0 + 100, c.y0 + y);
      const double centre = (y + 0.5) * 400.0 / h;  // in picture rows
      const double edge = std::round(centre);
      const double fromEdge = (centre - edge) * k;  // in repeated rows
      if (std::abs(fromEdge) >= 0.5 || edge == 0) {
        EXPECT_EQ(lane(p, 1), static_cast<int>(centre)) << y;
      } else {
        ++mixedRows;
        const double below = 0.5 - fromEdge;  // the share of the row above the edge
        EXPECT_NEAR(lane(p, 1), (edge - 1) * below + edge * (1 - below), 0.51) << y;
      }
      EXPECT_EQ(lane(p, 3), 255);
    }
    EXPECT_GT(mixedRows, 50);
    EXPECT_LT(mixedRows * 400 / 250, c.maxMixed);
  }
}

TEST(PictureScalerTest, DrawsOnlyTheRowsOfTheChangedPictureRows) {
  const std::vector<std::uint8_t> picture = pattern();
  const int w = 720, h = 540;
  std::vector<std::uint32_t> window(static_cast<std::size_t>(w) * h, 0);
  PictureScaler scaler;
  scaler.setRect(pictureRect(w, h));
  // Picture rows 16 to 31 (the second text row) land on window rows 21 to 43.
  PictureScaler::Rows rows = scaler.draw(picture.data(), window.data(), w, 16, 32);
  EXPECT_EQ(rows.first, 21);
  EXPECT_EQ(rows.end, 44);
  for (int y = 0; y < h; ++y) {
    const bool drawn = window[static_cast<std::size_t>(y) * w + 5] != 0;
    EXPECT_EQ(drawn, y >= rows.first && y < rows.end) << y;
  }
}

TEST(PictureScalerTest, APartOfThePictureIsDrawnExactlyAsTheWholeDrawsItThereAndNothingElse) {
  const std::vector<std::uint8_t> picture = pattern();
  struct Case {
    int w, h;
  };
  // Whole multiples, a fraction wider and taller, and smaller than the picture.
  for (const Case c : {Case{720, 540}, Case{1600, 1200}, Case{1000, 750}, Case{500, 380}}) {
    PictureScaler scaler;
    scaler.setRect(pictureRect(c.w, c.h));
    const auto size = static_cast<std::size_t>(c.w) * c.h;
    std::vector<std::uint32_t> whole(size, 0), part(size, 0);
    scaler.draw(picture.data(), whole.data(), c.w);
    // The marquee's cells: row 1, columns 18 to 52.
    const PictureScaler::Rows rows = scaler.draw(picture.data(), part.data(), c.w, 0, 16, 153, 468);
    const PictureScaler::Rows cols = scaler.columns(153, 468);
    ASSERT_LT(rows.first, rows.end) << c.w;
    ASSERT_LT(cols.first, cols.end) << c.w;
    const PictureRect r = scaler.rect();
    EXPECT_NEAR(cols.first, r.x + 153.0 * r.w / 720, 1) << c.w;
    EXPECT_NEAR(cols.end, r.x + 468.0 * r.w / 720, 1) << c.w;
    EXPECT_NEAR(rows.end, r.y + 16.0 * r.h / 400, 1) << c.w;
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * c.w + x;
        const bool inside = y >= rows.first && y < rows.end && x >= cols.first && x < cols.end;
        wrong += part[i] != (inside ? whole[i] : 0u) ? 1 : 0;
      }
    EXPECT_EQ(wrong, 0) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace reelix
