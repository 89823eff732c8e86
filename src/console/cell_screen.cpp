/*
 * Fills, copies and scrolls the cells of the text screen and reads them back as UTF-8 or raw
 * bytes.
 */
#include "console/cell_screen.h"

#include <algorithm>
#include <cstring>

#include "console/cp437.h"

namespace reelix {

void CellScreen::fillRows(int firstRow, int lastRow, Cell c) {
  for (int r = firstRow; r <= lastRow; ++r)
    for (int col = 1; col <= kCols; ++col) at(r, col) = c;
}

void CellScreen::copyRows(const CellScreen& from, std::uint32_t rows) {
  if (&from == this) return;
  if (rows == kAllRows) {
    cells_ = from.cells_;
    return;
  }
  // The lowest bit is row 1: a set of binary 101 copies rows 1 and 3, and the loop ends when no
  // bits are left.
  for (int r = 1; rows != 0; ++r, rows >>= 1)
    if (rows & 1u) std::memcpy(&at(r, 1), &from.at(r, 1), sizeof(Cell) * kCols);
}

void CellScreen::scrollUp(std::uint8_t attr) {
  // The ranges overlap, which std::copy allows here because the destination begins before the
  // source.
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  fillRows(kRows, kRows, Cell{' ', attr});
}

std::string CellScreen::rowText(int row) const {
  std::string out;
  for (int col = 1; col <= kCols; ++col) out += cp437::utf8(at(row, col).ch);
  return out;
}

std::string CellScreen::bytes(int row, int col, int count) const {
  std::string out;
  // A run that reaches past column 80 is cut there and does not go on to the next row.
  for (int i = 0; i < count && col + i <= kCols; ++i) out += static_cast<char>(at(row, col + i).ch);
  return out;
}

std::string CellScreen::text() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    std::string line = rowText(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    if (r < kRows) out += '\n';
  }
  return out;
}

}  // namespace reelix
