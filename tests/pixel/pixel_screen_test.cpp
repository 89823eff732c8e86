#include "pixel/pixel_screen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cabinet/cabinet.h"
#include "console/console.h"
#include "hosts/headless/headless_host.h"
#include "pixel/vga_font.h"
#include "visit/visit.h"

namespace reelix {
namespace {

constexpr vga::BlinkPhase kOn{true, true};
constexpr vga::BlinkPhase kOff{false, false};
constexpr CursorState kNoCursor{1, 1, false};

// A pixel of a cell: x 0..8, y 0..15 within the cell at row, col (from 1).
std::uint32_t at(const PixelScreen& p, int row, int col, int x, int y) {
  return p.pixel((col - 1) * vga::kCellWidth + x, (row - 1) * vga::kCellHeight + y);
}

std::uint32_t rgb(int colour) {
  const vga::Rgb c = vga::kPalette[colour];
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

PixelRect cellRect(int row, int col, int cells = 1) {
  return {(col - 1) * vga::kCellWidth, (row - 1) * vga::kCellHeight, cells * vga::kCellWidth,
          vga::kCellHeight};
}

int litPixels(std::uint8_t code) {
  int n = 0;
  for (int y = 0; y < vga::kGlyphRows; ++y) n += std::popcount(vga::glyph(code)[y]);
  return n;
}

TEST(VgaFont, IsInCodePage437Order) {
  EXPECT_EQ(litPixels(' '), 0);
  EXPECT_EQ(litPixels(219), 8 * 16);  // full block
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(vga::glyph(221)[y], 0xF0) << "left half block, row " << y;
    EXPECT_EQ(vga::glyph(222)[y], 0x0F) << "right half block, row " << y;
  }
  EXPECT_EQ(vga::glyph(220)[0], 0x00);  // lower half block
  EXPECT_EQ(vga::glyph(220)[15], 0xFF);
  EXPECT_EQ(vga::glyph(223)[0], 0xFF);  // upper half block
  EXPECT_EQ(vga::glyph(223)[15], 0x00);
  // Light, medium and dark shade, in that order.
  EXPECT_LT(0, litPixels(176));
  EXPECT_LT(litPixels(176), litPixels(177));
  EXPECT_LT(litPixels(177), litPixels(178));
  EXPECT_LT(litPixels(178), litPixels(219));
}

TEST(PixelScreen, DrawsGlyphsInTheExactPaletteWithTheNinthColumnOfLineGlyphs) {
  struct Case {
    std::uint8_t code;
    bool ninthRepeatsEighth;
  };
  // 192 to 223 are the line and block glyphs that join their right neighbour.
  const Case cases[] = {{196, true},  {205, true},  {219, true},  {220, true},
                        {192, true},  {223, true},  {186, false}, {178, false},
                        {191, false}, {224, false}, {'M', false}};
  for (int fg = 0; fg < 16; ++fg) {
    CellScreen s;
    int col = 1;
    for (const Case& c : cases) s.at(fg + 1, col++) = Cell{c.code, makeAttr(fg, 7 - fg % 8)};
    PixelScreen p;
    p.update(s, kNoCursor, kOn);
    col = 1;
    for (const Case& c : cases) {
      for (int y = 0; y < 16; ++y) {
        const bool lit = (vga::glyph(c.code)[y] & 1) != 0;
        const int bg = 7 - fg % 8;
        for (int x = 0; x < 8; ++x) {
          const bool on = (vga::glyph(c.code)[y] >> (7 - x)) & 1;
          ASSERT_EQ(at(p, fg + 1, col, x, y), rgb(on ? fg : bg))
              << "glyph " << int(c.code) << " colour " << fg << " x " << x << " y " << y;
        }
        ASSERT_EQ(at(p, fg + 1, col, 8, y), rgb(c.ninthRepeatsEighth && lit ? fg : bg))
            << "ninth column of glyph " << int(c.code) << " row " << y;
      }
      ++col;
    }
  }
}

TEST(PixelScreen, RedrawsOnlyWhatChanged) {
  CellScreen s;
  PixelScreen p;
  EXPECT_EQ(p.update(s, kNoCursor, kOn), (std::vector<PixelRect>{PixelRect{0, 0, 720, 400}}));
  EXPECT_TRUE(p.update(s, kNoCursor, kOn).empty());

  // Two cells side by side are one rectangle; a cell below them that lines up
  // joins it; cells apart are rectangles of their own.
  s.at(3, 10) = Cell{'A', makeAttr(15, 1)};
  s.at(3, 11) = Cell{'B', makeAttr(15, 1)};
  s.at(3, 40) = Cell{'C', makeAttr(14, 0)};
  s.at(4, 40) = Cell{'D', makeAttr(14, 0)};
  s.at(25, 80) = Cell{'E', makeAttr(7, 0)};
  EXPECT_EQ(
      p.update(s, kNoCursor, kOn),
      (std::vector<PixelRect>{cellRect(3, 10, 2), PixelRect{351, 32, 9, 32}, cellRect(25, 80)}));
  EXPECT_EQ(at(p, 25, 80, 0, 0), rgb(0));

  // A blink flip redraws the blinking cells and nothing else.
  s.at(1, 18) = Cell{'.', makeAttr(28, 0)};
  s.at(1, 19) = Cell{'.', makeAttr(31, 0)};
  s.at(1, 20) = Cell{'.', makeAttr(25, 0)};
  s.at(12, 5) = Cell{219, makeAttr(28, 4)};
  p.update(s, kNoCursor, kOn);
  EXPECT_EQ(p.update(s, kNoCursor, {false, true}),
            (std::vector<PixelRect>{cellRect(1, 18, 3), cellRect(12, 5)}));
  // Off: the foreground takes the background's colour.
  EXPECT_EQ(at(p, 12, 5, 4, 4), rgb(4));
  EXPECT_EQ(p.update(s, kNoCursor, kOn).size(), 2u);
  EXPECT_EQ(at(p, 12, 5, 4, 4), rgb(12));
  // The cursor's own blink phase touches nothing while no cursor shows.
  EXPECT_TRUE(p.update(s, kNoCursor, {true, false}).empty());
  // Flip after flip, with the cursor over a blinking cell, the picture is the
  // one a fresh screen draws at that phase.
  const CursorState onBlink{1, 19, true};
  p.update(s, onBlink, kOn);
  for (const vga::BlinkPhase phase :
       {vga::BlinkPhase{false, true}, kOn, vga::BlinkPhase{false, true}}) {
    EXPECT_EQ(p.update(s, onBlink, phase).size(), 2u);
    PixelScreen fresh;
    fresh.update(s, onBlink, phase);
    EXPECT_EQ(std::memcmp(p.rgba(), fresh.rgba(), PixelScreen::kStride * PixelScreen::kHeight), 0);
  }
}

TEST(PixelScreen, TheCursorIsAnUnderlineThatBlinksAndMoves) {
  CellScreen s;
  s.at(22, 22) = Cell{'5', makeAttr(28, 0)};
  PixelScreen p;
  p.update(s, {22, 23, true}, kOn);
  for (int y = 0; y < 16; ++y) {
    const std::uint32_t want = y == 13 || y == 14 ? rgb(7) : rgb(0);
    for (int x = 0; x < 9; ++x) ASSERT_EQ(at(p, 22, 23, x, y), want) << x << "," << y;
  }
  // The cursor's off phase redraws its cell only.
  EXPECT_EQ(p.update(s, {22, 23, true}, {true, false}), std::vector<PixelRect>{cellRect(22, 23)});
  EXPECT_EQ(at(p, 22, 23, 4, 13), rgb(0));
  // Moving it redraws the cell it leaves and the one it enters; over a
  // blinking cell it keeps the cell's colour while the text is hidden.
  p.update(s, {22, 23, true}, kOn);
  EXPECT_EQ(p.update(s, {22, 22, true}, {false, true}),
            std::vector<PixelRect>{cellRect(22, 22, 2)});
  EXPECT_EQ(at(p, 22, 22, 4, 14), rgb(12));
  EXPECT_EQ(at(p, 22, 23, 4, 14), rgb(0));
  // Hidden by the game: drawn nowhere, and nothing left to blink but the text.
  p.update(s, {22, 22, false}, kOn);
  EXPECT_EQ(at(p, 22, 22, 4, 14), rgb(0));
  EXPECT_EQ(p.nextChangeNs(0), vga::nextTextFlipNs(0));
  s.at(22, 22) = Cell{'5', makeAttr(7, 0)};
  p.update(s, {22, 22, false}, kOn);
  EXPECT_EQ(p.nextChangeNs(0), std::nullopt);
}

TEST(VgaBlink, TextEvery16FramesAndTheCursorEvery8) {
  // 70.0857 frames a second: 8 frames are 114.14 ms, 16 are 228.29 ms.
  EXPECT_EQ(vga::blinkPhaseAt(0), kOn);
  EXPECT_EQ(vga::nextCursorFlipNs(0), 114'144'482);
  EXPECT_EQ(vga::nextTextFlipNs(0), 228'288'963);
  EXPECT_EQ(vga::blinkPhaseAt(114'144'481), kOn);
  EXPECT_EQ(vga::blinkPhaseAt(114'144'482), (vga::BlinkPhase{true, false}));
  EXPECT_EQ(vga::blinkPhaseAt(228'288'962), (vga::BlinkPhase{true, false}));
  EXPECT_EQ(vga::blinkPhaseAt(228'288'963), (vga::BlinkPhase{false, true}));
  EXPECT_EQ(vga::blinkPhaseAt(342'433'444), kOff);
  EXPECT_EQ(vga::blinkPhaseAt(456'577'926), kOn);
  // Exact over any uptime: a frame starts where the one before it ends, and
  // the flips come at the same spacing after years of steady clock.
  for (std::int64_t t : {std::int64_t{0}, std::int64_t{202'050'000'000} - 5,
                         std::int64_t{86'400} * 365 * 30 * 1'000'000'000}) {
    const std::int64_t f = vga::frameAt(t);
    EXPECT_EQ(vga::frameAt(vga::frameStartNs(f + 1)), f + 1) << t;
    EXPECT_EQ(vga::frameAt(vga::frameStartNs(f + 1) - 1), f) << t;
    const std::int64_t flip = vga::nextTextFlipNs(t);
    EXPECT_NE(vga::blinkPhaseAt(flip).textShown, vga::blinkPhaseAt(flip - 1).textShown) << t;
    EXPECT_NEAR(double(vga::nextTextFlipNs(flip) - flip), 228'288'962.6, 1.0) << t;
  }
}

// The machine as the game draws it at every visit, on the headless host.
class CabinetPicture : public ::testing::Test {
 protected:
  CabinetPicture() : con(h.host()), g(con) {
    con.clearScreen();
    drawCabinet(g);
  }
  HeadlessHost h;
  Console con;
  Game g;
};

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ULL;
  return hash;
}

TEST_F(CabinetPicture, LooksAsOnThePc) {
  PixelScreen p;
  p.update(con.screen(), kNoCursor, kOn);

  // The left wall: two full blocks of green, no seam between or within them.
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(at(p, 5, 15, x, 0), rgb(2));
    EXPECT_EQ(at(p, 5, 16, x, 15), rgb(2));
  }
  // The plate: red behind blue lettering, blue lines along its top and bottom.
  EXPECT_EQ(at(p, 13, 19, 4, 8), rgb(4));
  EXPECT_EQ(at(p, 12, 30, 4, 0), rgb(1));
  EXPECT_EQ(at(p, 12, 30, 4, 15), rgb(4));
  EXPECT_EQ(at(p, 14, 30, 4, 15), rgb(1));
  // The frame's double line runs on across the ninth column into the next
  // cell; the right wall's dark shade keeps its ninth column black.
  EXPECT_EQ(at(p, 4, 28, 8, 5), rgb(9));
  EXPECT_EQ(at(p, 4, 28, 8, 6), rgb(0));
  EXPECT_EQ(at(p, 16, 30, 8, 15), rgb(9));  // the light bar is unbroken
  for (int y = 0; y < 16; ++y) EXPECT_EQ(at(p, 5, 54, 8, y), rgb(0)) << y;

  // A marquee dot: light red, then gone in the blink's off phase.
  auto dotPixels = [&](int col, int colour) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 9; ++x) n += at(p, 1, col, x, y) == rgb(colour) ? 1 : 0;
    return n;
  };
  EXPECT_GT(dotPixels(18, 12), 0);
  EXPECT_GT(dotPixels(19, 15), 0);
  EXPECT_GT(dotPixels(20, 9), 0);
  const std::uint64_t lit = fnv1a(p.rgba(), PixelScreen::kStride * PixelScreen::kHeight);
  EXPECT_EQ(p.update(con.screen(), kNoCursor, kOff), std::vector<PixelRect>{cellRect(1, 18, 35)});
  EXPECT_EQ(dotPixels(18, 12), 0);
  EXPECT_EQ(dotPixels(18, 0), 9 * 16);

  // The whole picture, both phases: any change of font, palette or drawing
  // shows here.
  EXPECT_EQ(lit, 0xc260e2c0a4940ee5u);
  EXPECT_EQ(fnv1a(p.rgba(), PixelScreen::kStride * PixelScreen::kHeight), 0xb7777c55b1a9c935u);
}

}  // namespace
}  // namespace reelix
