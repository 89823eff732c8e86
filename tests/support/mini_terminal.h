// Just enough of a terminal for tests to play back what the terminal host
// sends: cursor addressing, SGR colours, clearing, CR LF and UTF-8 glyphs. What
// the host must never send (a line feed where no relative moves are allowed, a
// control byte, a colour the VGA palette lacks) fails the test.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace reelix {

class MiniTerminal {
 public:
  struct Cell {
    std::string glyph = " ";
    int fg = 7;  // VGA numbering
    int bg = 0;
    bool blink = false;
  };
  // relative: line feeds and backspaces may move the cursor.
  explicit MiniTerminal(bool boldBright, bool relative = true)
      : boldBright_(boldBright), relative_(relative) {}

  // Plays the bytes onto the screen.
  void play(const std::string& bytes);
  const Cell& at(int row, int col) const { return cells_[(row - 1) * 80 + (col - 1)]; }
  bool cursorVisible() const { return cursorVisible_; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool syncOpen() const { return sync_; }
  // The most times one cell was written in the last play.
  int mostWrites() const { return mostWrites_; }

 private:
  static std::vector<int> numbers(const std::string& params);
  void csi(bool priv, const std::string& params, char final);

  bool boldBright_;
  bool relative_;
  std::array<Cell, 2000> cells_{};
  std::array<int, 2000> writes_{};
  int mostWrites_ = 0;
  int row_ = 1, col_ = 1, fg_ = 7, bg_ = 0;
  bool bold_ = false, bright_ = false, blink_ = false, cursorVisible_ = true, sync_ = false;
};

}  // namespace reelix
