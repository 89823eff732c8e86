// What the frame writer's files share: the numbers of escape sequences, and
// the glyphs that show nothing but their background. Only the frame writer's
// own files include this.
#pragma once

#include <cstdint>
#include <string>

namespace reelix::frame_codes {

// Glyphs that show nothing but their background. (Every other glyph shows its
// background too, the full block included: a font may leave space between the
// lines.)
inline bool isBlank(std::uint8_t ch) {
  return ch == ' ' || ch == 0 || ch == 255;
}

// A number in decimal, and CSI n final with n left out where it is 1 (the default).
inline void appendNumber(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += buf[--len];
}

inline void appendCsi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) appendNumber(out, n);
  out += final;
}

}  // namespace reelix::frame_codes
