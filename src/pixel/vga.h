// The VGA's 80 x 25 colour text mode as a picture: its palette, its cell size and
// the timing of its blinking, all pure.
#pragma once

#include <array>
#include <cstdint>

namespace reelix::vga {

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 16 text colours as the VGA's default palette gives them.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xAA},  // 1 blue
    {0x00, 0xAA, 0x00},  // 2 green
    {0x00, 0xAA, 0xAA},  // 3 cyan
    {0xAA, 0x00, 0x00},  // 4 red
    {0xAA, 0x00, 0xAA},  // 5 magenta
    {0xAA, 0x55, 0x00},  // 6 brown
    {0xAA, 0xAA, 0xAA},  // 7 light grey
    {0x55, 0x55, 0x55},  // 8 dark grey
    {0x55, 0x55, 0xFF},  // 9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white
}};

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kWidth = 80 * kCellWidth;    // 720
inline constexpr int kHeight = 25 * kCellHeight;  // 400

// Glyphs whose ninth pixel column repeats the eighth, so that lines and blocks
// join their neighbours; every other glyph has a blank ninth column.
inline constexpr bool extendsToNinthColumn(std::uint8_t code) {
  return code >= 192 && code <= 223;
}

// The underline cursor covers these rows of its cell (counted from 0).
inline constexpr int kCursorFirstRow = 13;
inline constexpr int kCursorLastRow = 14;

// The 720 x 400 mode draws 70.09 frames a second: a 28.322 MHz dot clock over
// 900 x 449 pixel periods. Blinking text changes every 16 frames, the cursor
// every 8.
inline constexpr int kTextBlinkFrames = 16;
inline constexpr int kCursorBlinkFrames = 8;

// The frame being shown at a time on the steady clock (frame 0 starts at 0).
std::int64_t frameAt(std::int64_t ns);
// When a frame starts: the first nanosecond at which frameAt gives it.
std::int64_t frameStartNs(std::int64_t frame);

struct BlinkPhase {
  bool textShown = true;    // blinking cells show their foreground
  bool cursorShown = true;  // a visible cursor is drawn
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

BlinkPhase blinkPhaseAt(std::int64_t ns);
// The next time after `ns` at which blinking text (or, with cursor, the
// cursor) changes.
std::int64_t nextTextFlipNs(std::int64_t ns);
std::int64_t nextCursorFlipNs(std::int64_t ns);

}  // namespace reelix::vga
