// Code page 437 as the PC draws it: every one of the 256 codes, control codes as
// their glyphs, mapped to Unicode and sent as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reelix::cp437 {

char32_t toUnicode(std::uint8_t code);
// UTF-8 form of one code, 1 to 3 bytes.
std::string_view utf8(std::uint8_t code);
// A whole code-page-437 text as UTF-8.
std::string toUtf8(std::string_view cp437Text);
// The code for a Unicode character, or -1 when the code page has none.
int fromUnicode(char32_t u);

}  // namespace reelix::cp437
