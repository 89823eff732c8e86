// The glyphs the frame writer sends: code page 437 in UTF-8, or the ASCII
// stand-ins where the terminal takes no UTF-8 (or draws the blocks wide).
#include <array>

#include "console/cp437.h"
#include "hosts/terminal/frame_writer.h"

namespace reelix {
namespace {

constexpr char kAsciiLow[] = " oov+++*#o#mfdd*><|!PS_|^v><L-^v";                    // 0-31
constexpr char kAsciiLatin[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--//!<>";  // 128-175
constexpr char kAsciiGreek[] = "aBGpSsutFOOd8fen=+><()/~o..vn2#";                   // 224-254

}  // namespace

char asciiGlyph(std::uint8_t code) {
  if (code < 32) return kAsciiLow[code];
  if (code < 127) return static_cast<char>(code);
  if (code == 127) return '^';
  if (code < 176) return kAsciiLatin[code - 128];
  switch (code) {
    case 176:
      return '.';
    case 177:
      return ':';
    case 178:
      return '#';
    case 179:
    case 186:
      return '|';
    case 196:
      return '-';
    case 205:
      return '=';
    case 219:
      return '#';
    case 220:
      return '_';
    case 221:
      return '[';
    case 222:
      return ']';
    case 223:
      return '"';
    case 255:
      return ' ';
    default:
      break;
  }
  if (code < 219) return '+';  // the corners and joints of the box glyphs
  return kAsciiGreek[code - 224];
}

std::string_view FrameWriter::glyph(std::uint8_t code) const {
  if (caps_.utf8) return cp437::utf8(code);
  static const auto table = [] {
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = asciiGlyph(static_cast<std::uint8_t>(i));
    return t;
  }();
  return {&table[code], 1};
}

}  // namespace reelix
