// The code-page-437 font of the VGA text mode: 256 glyphs of 8 x 16 pixels,
// compiled in from a Debian console font at build time.
#pragma once

#include <array>
#include <cstdint>

namespace reelix::vga {

inline constexpr int kGlyphRows = 16;

// Glyph `code` is the 16 bytes from code * kGlyphRows, top row first; the most
// significant bit of a byte is the leftmost pixel.
extern const std::array<std::uint8_t, 256 * kGlyphRows> kFont;

inline const std::uint8_t* glyph(std::uint8_t code) {
  return kFont.data() + code * kGlyphRows;
}

}  // namespace reelix::vga
