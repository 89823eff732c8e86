/*
 * Turns text of unknown content into text for a terminal to show, not obey. printableNote() walks
 * it from the front, copying plain characters and spelling control characters through hexEscape(),
 * while utf8Length() measures the multi-byte ones. printableLines() applies that walk between line
 * feeds, and printNote() to one whole line. pathText() supplies paths in UTF-8, the encoding the
 * walk expects.
 */
#include "app/note_text.h"

#include <cstdio>

namespace reelix {
namespace {

void hexEscape(std::string& out, unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[(value >> 4) & 15];
  out += kDigits[value & 15];
}

// The length of the valid UTF-8 sequence at the start of s, or 0.
std::size_t utf8Length(std::string_view s, char32_t& value) {
  auto b = static_cast<unsigned char>(s[0]);
  std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (n == 0 || s.size() < n) return 0;
  // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four. So
  // C3 A9 starts with 3 and becomes (3 << 6) | 0x29 = 0xE9.
  value = b & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return 0;
    value = (value << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and values past the last code point.
  if ((n == 3 && value < 0x800) || (n == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  return n;
}

}  // namespace

std::string printableNote(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    auto b = static_cast<unsigned char>(text[0]);
    if (b < 0x80) {
      if (b == 0x1B) {
        out += "\\e";
      } else if (b < 0x20 || b == 0x7F) {
        hexEscape(out, b);
      } else {
        out += static_cast<char>(b);
      }
      text.remove_prefix(1);
      continue;
    }
    char32_t value = 0;
    std::size_t n = utf8Length(text, value);
    // Only the one byte is given up, so a good character behind a broken sequence survives: E2 41
    // becomes "\xe2A".
    if (n == 0) {
      hexEscape(out, b);
      text.remove_prefix(1);
    } else if (value < 0xA0) {
      // Below 0xA0 the value fits the two digits hexEscape() writes: the pair C2 9B gives the
      // single escape "\x9b".
      hexEscape(out, static_cast<unsigned>(value));
      text.remove_prefix(n);
    } else {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
    }
  }
  return out;
}

std::string printableLines(std::string_view text) {
  std::string shown;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    shown += printableNote(text.substr(from, end - from));
    if (end < text.size()) shown += '\n';
    // Steps over the line feed. Without one, end is text.size(), so this goes past the size and
    // ends the loop.
    from = end + 1;
  }
  return shown;
}

void printNote(std::string_view text) {
  // The line feed is added after the escaping, which would otherwise turn it into "\x0a" like
  // those inside the text.
  std::fputs((printableNote(text) + "\n").c_str(), stderr);
}

std::string pathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace reelix
