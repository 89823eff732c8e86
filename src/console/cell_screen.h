// The 80 x 25 text screen as the PC holds it: one code-page-437 character and one
// attribute byte per cell. Plain value type; hosts present it, tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace reelix {

// PC text attribute: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
inline constexpr std::uint8_t makeAttr(int fg, int bg) {
  return static_cast<std::uint8_t>((fg & 15) | ((bg & 7) << 4) | (fg >= 16 ? 0x80 : 0));
}
inline constexpr int attrFg(std::uint8_t a) {
  return a & 15;
}
inline constexpr int attrBg(std::uint8_t a) {
  return (a >> 4) & 7;
}
inline constexpr bool attrBlink(std::uint8_t a) {
  return (a & 0x80) != 0;
}

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = makeAttr(7, 0);
  friend bool operator==(const Cell&, const Cell&) = default;
};

class CellScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  // Rows and columns count from 1.
  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
  Cell& at(int row, int col) { return cells_[index(row, col)]; }

  // Row r is bit r - 1 of a set of rows.
  static constexpr std::uint32_t kAllRows = (1u << kRows) - 1;
  static constexpr std::uint32_t rowBit(int row) { return 1u << (row - 1); }

  void fillRows(int firstRow, int lastRow, Cell c);
  // Copies the given rows of another screen.
  void copyRows(const CellScreen& from, std::uint32_t rows);
  // Moves rows 2..25 up by one and blanks row 25 in the given attribute.
  void scrollUp(std::uint8_t attr);

  // The characters of one row as UTF-8 (code page 437 glyphs), trailing blanks kept.
  std::string rowText(int row) const;
  // The characters of a run of cells as raw code-page-437 bytes.
  std::string bytes(int row, int col, int count) const;
  // All rows, trailing blanks trimmed, joined by '\n'.
  std::string text() const;

  friend bool operator==(const CellScreen&, const CellScreen&) = default;

 private:
  static int index(int row, int col) { return (row - 1) * kCols + (col - 1); }
  std::array<Cell, kRows * kCols> cells_{};
};

}  // namespace reelix
