// The slot machine on the screen: a green cabinet under a blinking marquee, the
// framed reel windows, the red name plate, the light bar and the white arm; and
// the clink of a coin and the arm's stroke down and back.
#include "cabinet/cabinet.h"

#include <cstdint>
#include <string>

#include "cabinet/channels.h"
#include "cabinet/regions.h"
#include "console/console.h"
#include "console/text.h"
#include "visit/visit.h"

namespace reelix {

namespace {

constexpr int kBlank = 32;
constexpr int kLightShade = 176;
constexpr int kMediumShade = 177;
constexpr int kDarkShade = 178;
constexpr int kDoubleVertical = 186;
constexpr int kSingleHorizontal = 196;
constexpr int kDoubleHorizontal = 205;
constexpr int kFullBlock = 219;
constexpr int kLowerHalf = 220;
constexpr int kLeftHalf = 221;
constexpr int kRightHalf = 222;
constexpr int kUpperHalf = 223;

// The arm's handle at rest is at row 4 and reaches row 12 at the bottom of the
// stroke, while armRow itself stays between 4 and 11.
constexpr std::int16_t kArmRest = kArmRestRow;
constexpr std::int16_t kArmLowest = kArmLowestRow;

void glyph(Game& game, int row, int col, int code) {
  writeDirect(game, row, col, charOf(code));
}

void glyphTwice(Game& game, int row, int col, int code) {
  writeDirect(game, row, col, charOf(code) + charOf(code));
}

}  // namespace

void drawLightBar(Game& game) {
  for (int col = 27; col <= 42; ++col) glyph(game, kLightBarRow, col, kLowerHalf);
  glyph(game, kLightBarRow, 43, kLeftHalf);
  glyph(game, kLightBarRow, 26, kRightHalf);
}

void drawCabinet(Game& game) {
  Console& con = game.console;

  // The green cabinet: top edge, bottom ledge, the two walls.
  con.setColour(2, 0);
  for (int col = 16; col <= 53; ++col) glyph(game, 2, col, kLowerHalf);
  for (int col = 17; col <= 52; ++col) glyph(game, 17, col, kLowerHalf);
  for (int row = 3; row <= 18; ++row) {
    glyph(game, row, 53, kFullBlock);
    glyph(game, row, 16, kFullBlock);
    glyph(game, row, 54, kDarkShade);
    glyph(game, row, 15, kFullBlock);
    glyph(game, row, 55, kMediumShade);
    glyph(game, row, 56, kLightShade);
  }

  // The arm: hub over the right wall's shades, handle, shaft.
  con.setColour(15, 0);
  glyphTwice(game, 11, 55, kFullBlock);
  glyphTwice(game, 11, 57, kDoubleHorizontal);
  glyphTwice(game, kArmRest, kArmColumn, kDoubleHorizontal);
  for (int row = 5; row <= 11; ++row) glyph(game, row, kArmColumn, kDoubleVertical);

  // The reel windows' frame: straight lines across, four uprights, and the
  // rules between the top, pay-line and bottom rows of each window.
  con.setColour(9, 0);
  for (int col = 18; col <= 51; ++col) {
    glyph(game, 4, col, kDoubleHorizontal);
    glyph(game, 10, col, kDoubleHorizontal);
  }
  for (int row = 5; row <= 9; ++row) {
    for (int col : {18, 29, 40, 51}) glyph(game, row, col, kDoubleVertical);
  }
  for (int firstCol : {19, 30, 41}) {
    for (int row = 6; row <= 9; row += 2) {
      for (int col = firstCol; col <= firstCol + 9; ++col) glyph(game, row, col, kSingleHorizontal);
    }
  }

  // The marquee: dots in three blinking colours; the one at column 53 is
  // blanked again, so the dots end at column 52.
  for (int col = 18; col <= 51; col += 3) {
    con.setColour(28, 0);
    writeDirect(game, 1, col, ".");
    con.setColour(31, 0);
    writeDirect(game, 1, col + 1, ".");
    con.setColour(25, 0);
    writeDirect(game, 1, col + 2, ".");
  }
  con.setColour(7, 0);
  glyph(game, 1, 53, kBlank);

  // The name plate: red, with a thin blue line along its top and bottom and
  // blue ends.
  con.setColour(1, 4);
  for (int col = 18; col <= 51; ++col) {
    glyph(game, 12, col, kUpperHalf);
    glyph(game, 13, col, kBlank);
    glyph(game, 14, col, kLowerHalf);
  }
  writeDirect(game, 13, 20, "SILVER KETTLE  DUSTMOOR NEVADA");
  for (int row = 12; row <= 14; ++row) {
    glyph(game, row, 18, kFullBlock);
    glyph(game, row, 51, kFullBlock);
  }

  // The light bar.
  con.setColour(9, 0);
  drawLightBar(game);

  con.setColour(7, 0);
}

void coinSounds(Game& game) {
  for (int clink = 0; clink < 3; ++clink) {
    game.console.playTone(1250, 0.12f);
    game.console.playTone(1000, 0.12f);
    waitTick(game);
  }
}

void armPull(Game& game) {
  Console& con = game.console;
  std::int16_t armRow = kArmRest;
  // Everything below, blanks included, is bright white: the side panel is left
  // blank in that colour for the next pays line and remark.
  con.setColour(15, 0);

  // Down: a click and a falling tone per step; the handle moves one row lower
  // and its old place is wiped, taking the shaft with it.
  for (int f = 900; f >= 100; f -= 100) {
    con.playTone(1250, 0.1f);
    glyphTwice(game, armRow + 1, kArmColumn, kDoubleHorizontal);
    con.playTone(f, 0.24f);
    writeDirect(game, armRow, kArmColumn, "  ");
    if (armRow < kArmLowest) ++armRow;
  }
  waitTick(game);

  // The pays line, both remark lines and the handle at the bottom go.
  writeDirect(game, kPaysRow, kPanelColumn, std::string(13, ' '));
  writeDirect(game, kRemarkRow, kPanelColumn, std::string(17, ' '));
  writeDirect(game, kRemarkSecondRow, kPanelColumn, std::string(17, ' '));
  writeDirect(game, kArmFootRow, kArmColumn, "  ");
  waitTick(game);

  // Up: the handle climbs back with the shaft redrawn under it, a click and a
  // rising tone per step.
  for (int f = 100; f <= 900; f += 100) {
    if (armRow > kArmRest) --armRow;
    glyphTwice(game, armRow, kArmColumn, kDoubleHorizontal);
    con.playTone(1000, 0.05f);
    writeDirect(game, armRow + 1, kArmColumn, charOf(kDoubleVertical) + " ");
    con.playTone(f, 0.1f);
  }
}

}  // namespace reelix
