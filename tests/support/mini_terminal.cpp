/*
 * Plays terminal output onto a grid of 25 rows by 80 columns, so that a test can look at the
 * resulting cells. play walks the bytes, stamps each glyph with the current colours and hands each
 * escape sequence to csi, which splits its parameters with numbers and then moves the cursor,
 * clears cells or changes the colours. Cursor, colours and cells carry over from one play to the
 * next. Bytes or sequences outside the expected set fail the running test.
 */
#include "support/mini_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "pixel/vga.h"

namespace reelix {

namespace {

// ANSI counts red as 1 and blue as 4, VGA the other way round, so SGR 31 (red) becomes VGA 4.
constexpr int kVgaOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

void MiniTerminal::play(const std::string& bytes) {
  // Only the write counts start afresh, so mostWrites speaks of a single play.
  mostWrites_ = 0;
  writes_.fill(0);
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      // A sequence must be whole within one call, as no half-read state is kept for the next.
      ASSERT_LT(i + 1, bytes.size());
      ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences are expected";
      std::size_t j = i + 2;
      bool priv = j < bytes.size() && bytes[j] == '?';
      if (priv) ++j;
      std::string params;
      while (j < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';'))
        params += bytes[j++];
      ASSERT_LT(j, bytes.size());
      csi(priv, params, bytes[j]);
      i = j + 1;
    } else if (b == '\r') {
      col_ = 1;
      ++i;
    } else if (b == '\n') {
      ASSERT_TRUE(relative_) << "a line feed";
      ASSERT_LT(row_, 25) << "a line feed at the last row scrolls";
      ++row_;
      ++i;
    } else if (b == '\b') {
      ASSERT_TRUE(relative_) << "a backspace";
      if (col_ > 1) --col_;
      ++i;
    } else {
      ASSERT_GE(b, 0x20) << "control byte " << int(b);
      // The lead byte tells the length of a UTF-8 glyph: 0xe2 means three bytes, which together
      // fill one cell.
      std::size_t len = b < 0x80 ? 1 : (b < 0xe0 ? 2 : (b < 0xf0 ? 3 : 4));
      ASSERT_GE(row_, 1);
      ASSERT_LE(row_, 25);
      ASSERT_GE(col_, 1);
      ASSERT_LE(col_, 80);
      Cell& c = cells_[(row_ - 1) * 80 + (col_ - 1)];
      c.glyph = bytes.substr(i, len);
      mostWrites_ = std::max(mostWrites_, ++writes_[(row_ - 1) * 80 + (col_ - 1)]);
      c.fg = fg_ + (bright_ || bold_ ? 8 : 0);
      c.bg = bg_;
      c.blink = blink_;
      // At column 80 the cursor stays put, so a further glyph overwrites that cell and raises its
      // write count.
      if (col_ < 80) ++col_;  // autowrap is off
      i += len;
    }
  }
}

std::vector<int> MiniTerminal::numbers(const std::string& params) {
  std::vector<int> out;
  std::string cur;
  // The added semicolon flushes the last number. "1;31" gives {1, 31} and "" gives {-1}, so the
  // result is never empty and n[0] can always be read; -1 marks a parameter left out.
  for (char c : params + ";") {
    if (c == ';') {
      out.push_back(cur.empty() ? -1 : std::stoi(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

void MiniTerminal::csi(bool priv, const std::string& params, char final) {
  std::vector<int> n = numbers(params);
  if (priv) {
    if (n[0] == 25) cursorVisible_ = final == 'h';
    if (n[0] == 2026) sync_ = final == 'h';
    return;
  }
  switch (final) {
    case 'H':
      row_ = n[0] < 1 ? 1 : n[0];
      col_ = n.size() < 2 || n[1] < 1 ? 1 : n[1];
      break;
    case 'A':
      row_ = std::max(1, row_ - (n[0] < 1 ? 1 : n[0]));
      break;
    case 'B':
      row_ = std::min(25, row_ + (n[0] < 1 ? 1 : n[0]));
      break;
    case 'C':
      col_ = std::min(80, col_ + (n[0] < 1 ? 1 : n[0]));
      break;
    case 'D':
      col_ = std::max(1, col_ - (n[0] < 1 ? 1 : n[0]));
      break;
    case 'X':
      // Erasing takes the current background, stops at column 80, and neither moves the cursor nor
      // counts as a write.
      for (int k = 0; k < (n[0] < 1 ? 1 : n[0]) && col_ + k <= 80; ++k)
        cells_[(row_ - 1) * 80 + (col_ - 1 + k)] = Cell{" ", 7, bg_, false};
      break;
    case 'J':
      for (auto& c : cells_) c = Cell{" ", 7, bg_, false};
      break;
    case 'm':
      for (std::size_t k = 0; k < n.size(); ++k) {
        const int v = n[k];
        if ((v == 38 || v == 48) && k + 4 < n.size() && n[k + 1] == 2) {
          // 24-bit colour: only the VGA palette's own values are expected.
          const vga::Rgb rgb{static_cast<std::uint8_t>(n[k + 2]),
                             static_cast<std::uint8_t>(n[k + 3]),
                             static_cast<std::uint8_t>(n[k + 4])};
          int colour = 0;
          while (colour < 16 && !(vga::kPalette[colour] == rgb)) ++colour;
          // A search without a match ends at 16 and fails for both. Backgrounds are held to the
          // first eight colours.
          ASSERT_LT(colour, v == 38 ? 16 : 8)
              << "colour " << n[k + 2] << ";" << n[k + 3] << ";" << n[k + 4];
          if (v == 38) {
            fg_ = colour & 7;
            bright_ = colour >= 8;
          } else {
            bg_ = colour;
          }
          // The loop's own step skips the fifth number of the group.
          k += 4;
        } else if (v <= 0) {
          fg_ = 7;
          bg_ = 0;
          bold_ = bright_ = blink_ = false;
        } else if (v == 1) {
          bold_ = true;
        } else if (v == 22) {
          // Bold is kept apart from bright, so a colour set by SGR 91 stays bright after 22.
          bold_ = false;
        } else if (v == 5) {
          blink_ = true;
        } else if (v == 25) {
          blink_ = false;
        } else if (v >= 30 && v <= 37) {
          fg_ = kVgaOfAnsi[v - 30];
          bright_ = false;
        } else if (v >= 90 && v <= 97) {
          ASSERT_FALSE(boldBright_) << "SGR 90-97 on an 8-colour terminal";
          fg_ = kVgaOfAnsi[v - 90];
          bright_ = true;
        } else if (v >= 40 && v <= 47) {
          bg_ = kVgaOfAnsi[v - 40];
        } else {
          ADD_FAILURE() << "SGR " << v;
        }
      }
      break;
    default:
      ADD_FAILURE() << "CSI " << params << final;
  }
}

}  // namespace reelix
