// Draws the cell model on a terminal: keeps the frame last drawn and sends only
// the cells that changed, moving the cursor and changing colours only where
// needed. Pure: it returns the bytes of a frame and never touches a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/cell_screen.h"
#include "console/host.h"

namespace reelix {

enum class BlinkMode { Software, Terminal, None };

// What the terminal can do, gathered once at start-up.
struct TerminalCaps {
  // Colours the terminal has: 16 or more use SGR 90-97 for the bright
  // foregrounds, 8 use bold for them, fewer draw without colour (a
  // software blink then shows the glyph and a blank by turns).
  int colours = 16;
  // The Linux console: bold is the bright foreground and blink the bright
  // background, so blinking is done in software there.
  bool linuxConsole = false;
  // 24-bit colour (SGR 38;2 and 48;2): the 16 colours are sent as the VGA's own
  // values, so that the terminal's theme cannot change them.
  bool trueColour = false;
  // Synchronized output (CSI ?2026h ... CSI ?2026l).
  bool synchronized = false;
  // UTF-8 may be sent; otherwise every glyph has an ASCII stand-in.
  bool utf8 = true;
  BlinkMode blink = BlinkMode::Software;
  // Clearing fills with the current background colour.
  bool backColourErase = true;
  // CSI n X erases n cells from the cursor in the current background (ech),
  // without moving the cursor.
  bool eraseChars = false;
  // A line feed moves the cursor down one row and no further (terminfo's cud1
  // is "\n"; output is not post-processed).
  bool lineFeedDown = true;
  // A backspace moves the cursor left one column (terminfo's cub1 is "\b").
  bool backspaceLeft = true;
  std::string hideCursor = "\x1b[?25l";
  std::string showCursor = "\x1b[?25h";
  // Clears the screen and homes the cursor.
  std::string clear = "\x1b[H\x1b[2J";
};

class FrameWriter {
 public:
  // Frames up to this size are sent without synchronized-output brackets: a
  // terminal reads a write this short in one piece and never shows half of it.
  static constexpr std::size_t kWholeFrameBytes = 512;
  // Runs of at least this many blanks are erased (where the terminal can)
  // rather than written.
  static constexpr int kMinErasedRun = 8;
  // Runs of changed cells in up to this many colours may be drawn in layers
  // (see drawLayered).
  static constexpr int kMaxLayers = 4;
  // Frames of up to this many runs of changed cells draw them nearest first.
  static constexpr std::size_t kMaxOrderedRuns = 24;
  // Runs of changed cells in a row this close (the gap in columns, plus one)
  // are one span, drawn left to right.
  static constexpr int kSpanGap = 5;
  // A software blink phase lasts four timer ticks (219.7 ms, near the VGA's
  // 16 frames of 228.3 ms): the blinking cells go on and off together a little
  // over twice a second, and a loop that looks at the stick once a tick has one
  // of every four looks on a flip.
  static constexpr std::int64_t kBlinkPhaseNs = 4 * (65'536LL * 1'000'000'000 / 1'193'180);

  explicit FrameWriter(TerminalCaps caps);

  // The bytes that bring the terminal from the last frame to this one; empty
  // when nothing on it would change. blinkOn is the software blink phase.
  // Only the top `rows` rows are drawn (a terminal of 24 rows loses row 25).
  std::string frame(const CellScreen& screen, CursorState cursor, bool blinkOn,
                    int rows = CellScreen::kRows);
  // The terminal's contents are no longer known: the next frame clears the
  // screen and draws everything.
  void invalidate();
  // The glyph sent for a code, as this terminal gets it.
  std::string_view glyph(std::uint8_t code) const;
  // True when some cell of the model blinks and blinking is drawn in software.
  bool blinksInSoftware(const CellScreen& screen) const;

  const TerminalCaps& caps() const { return caps_; }

 private:
  // A cell as drawn: glyph, foreground 0-15, background 0-7, terminal blink.
  struct Drawn {
    std::uint8_t ch = ' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
    bool blink = false;
    friend bool operator==(const Drawn&, const Drawn&) = default;
  };
  // The terminal's current rendition, as this writer last set it.
  struct Pen {
    int fg = 7;  // 0-15 (VGA numbering)
    int bg = 0;
    bool blink = false;
    bool known = false;
  };

  using Row = std::array<Drawn, CellScreen::kCols>;

  Drawn resolve(const Cell& c, bool blinkOn) const;
  bool looksSame(const Drawn& a, const Drawn& b) const;
  bool changed(int row, int col, const Row& want) const;
  // The shortest bytes that take the cursor from where it is to (row, col).
  std::string motion(int row, int col) const;
  void moveTo(std::string& out, int row, int col);
  void setPen(std::string& out, const Drawn& d);
  void put(std::string& out, int row, int col, const Drawn& d);
  // One way of drawing a frame (see frame()).
  std::string draw(const CellScreen& screen, CursorState cursor, bool blinkOn, int rows);
  // Draws the changed cells first..last of a row (all of them changed) the
  // cheaper of two ways; returns the next column to look at.
  int drawRun(std::string& out, int row, int first, int last, const Row& want);
  int drawInTurn(std::string& out, int row, int first, int last, const Row& want);
  bool drawLayered(std::string& out, int row, int first, int last, const Row& want);

  TerminalCaps caps_;
  std::array<Drawn, CellScreen::kRows * CellScreen::kCols> shown_{};
  bool valid_ = false;
  Pen pen_;
  int curRow_ = 0;  // 0: not known
  int curCol_ = 0;
  int cursorShown_ = -1;      // -1 not known, else 0 or 1
  bool layers_ = true;        // drawLayered may be used in this frame
  bool layered_ = false;      // and was
  bool nearestFirst_ = true;  // the runs of this frame may be drawn nearest first
  bool ordered_ = false;      // and were
  // What each row should show, as a frame works it out.
  std::array<Row, CellScreen::kRows> want_;
  // The model at the last frame: rows 1 to lastRows_ of it are drawn as they are.
  CellScreen last_;
  bool lastBlinkOn_ = false;
  int lastRows_ = 0;
};

// The ASCII stand-in for a code-page-437 glyph, for terminals that take no UTF-8.
char asciiGlyph(std::uint8_t code);

}  // namespace reelix
