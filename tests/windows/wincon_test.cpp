// The console host's cells and keys.
#include <gtest/gtest.h>

#include <string>

#include "hosts/wincon/console_cells.h"

namespace reelix::wincon {
namespace {

TEST(ConsoleCells, TheVgaBitsAreTheConsolesAndBlinkingIsDrawn) {
  CellScreen screen;
  screen.at(1, 1) = Cell{219, makeAttr(15, 4)};   // full block, white on red
  // Foreground 28 is 16 + 12: the 16 asks for blinking and the low four bits, 12, are the light
  // red expected below as 0x0c.
  screen.at(1, 2) = Cell{'A', makeAttr(28, 0)};   // light red, blinking
  screen.at(25, 80) = Cell{186, makeAttr(9, 0)};  // double vertical line, light blue
  ConsoleCells cells;
  consoleCells(screen, true, cells);
  // Background 4 in the high four bits and foreground 15 in the low give 4 * 16 + 15 = 0x4f.
  EXPECT_EQ(cells[0], (ConsoleCell{u'\u2588', 0x4f}));
  EXPECT_EQ(cells[1], (ConsoleCell{u'A', 0x0c}));
  // Screen positions count from 1 and cells from 0, so row 25, column 80 is index 1999, the last.
  EXPECT_EQ(cells[24 * 80 + 79], (ConsoleCell{u'\u2551', 0x09}));
  // The other phase hides the blinking character in its background colour;
  // the console's bright-background bit is never set.
  consoleCells(screen, false, cells);
  // Background 0 now fills both halves of the attribute.
  EXPECT_EQ(cells[1].attributes, 0x00);
  EXPECT_EQ(cells[0].attributes, 0x4f);
  EXPECT_TRUE(blinks(screen));
  EXPECT_FALSE(blinks(CellScreen{}));
}

TEST(ConsoleKeys, ArePcKeys) {
  struct Case {
    const char* what;
    // In order: pressed, virtual key, scan code, character, modifier flags.
    ConsoleKey key;
    // Empty when the key gives the game nothing. Keys without a character give a zero byte and a
    // code, so their strings need the explicit length 2. The code is usually the scan code, but
    // F11's 0x57 becomes 0x85.
    std::optional<std::string> pc;
  };
  const Case cases[] = {
      {"a letter", {true, 0x41, 0x1e, u'a', 0}, "a"},
      {"Enter", {true, 0x0d, 0x1c, u'\r', 0}, "\r"},
      {"Escape without a character", {true, 0x1b, 0x01, 0, 0}, "\x1b"},
      {"Ctrl-C", {true, 0x43, 0x2e, 3, kLeftCtrl}, "\x03"},
      {"Up", {true, 0x26, 0x48, 0, kEnhanced}, std::string("\0\x48", 2)},
      {"F1", {true, 0x70, 0x3b, 0, 0}, std::string("\0\x3b", 2)},
      {"F11", {true, 0x7a, 0x57, 0, 0}, std::string("\0\x85", 2)},
      {"Home as vk 0", {true, 0, 0x47, 0, kEnhanced}, std::string("\0\x47", 2)},
      {"Alt-X", {true, 0x58, 0x2d, u'x', kLeftAlt}, std::string("\0\x2d", 2)},
      {"AltGr gives its character", {true, 0x51, 0x10, u'@', kRightAlt | kLeftCtrl}, "@"},
      {"a code-page glyph", {true, 0xde, 0x28, u'\u00e4', 0}, "\x84"},
      {"a character the code page lacks", {true, 0x41, 0x1e, u'\u0101', 0}, std::nullopt},
      {"a release", {false, 0x41, 0x1e, u'a', 0}, std::nullopt},
      {"Shift alone", {true, 0x10, 0x2a, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pcKeyOf(c.key), c.pc) << c.what;
}

}  // namespace
}  // namespace reelix::wincon
