/*
 * Turns a screen of cells into the shortest practical run of terminal escape sequences, by
 * comparing it with what the terminal already shows. frame resolves each cell to its drawn look,
 * skips it if shown_ holds the same look, and otherwise moves the cursor, sets the colours and
 * writes the glyph. The cursor place, the pen and shown_ model the terminal's state, so whatever
 * frame returns must reach the terminal in order and complete. If anything else writes there,
 * invalidate must come before the next frame, which then clears and redraws.
 */
#include "console/terminal/frame_writer.h"

#include "console/cp437.h"
#include "console/pixel/vga.h"

namespace reelix {
namespace {

// VGA colour n is ANSI colour kAnsi[n mod 8].
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Glyphs that show nothing but their background.
bool isBlank(std::uint8_t ch) {
  return ch == ' ' || ch == 0 || ch == 255;
}
// The full block shows nothing but its foreground.
bool isSolid(std::uint8_t ch) {
  return ch == 219;
}

// Takes n from 0 up; the digits come out lowest first and are then copied in reverse.
void appendNumber(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += buf[--len];
}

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
  // What arrives here from below 219 is 180 to 218 without the codes named above; 219 to 223 are
  // all named, so the table index that follows starts at 0.
  if (code < 219) return '+';  // the corners and joints of the box glyphs
  return kAsciiGreek[code - 224];
}

// Adjusts the caps once, so that the drawing code can go by them without asking again which
// terminal it has.
FrameWriter::FrameWriter(TerminalCaps caps) : caps_(std::move(caps)) {
  if (caps_.linuxConsole && caps_.blink == BlinkMode::Terminal) caps_.blink = BlinkMode::Software;
  // The Linux console's palette is the VGA's already.
  if (caps_.linuxConsole) caps_.trueColour = false;
}

// The view without UTF-8 points into a static table, so it stays valid after the call.
std::string_view FrameWriter::glyph(std::uint8_t code) const {
  if (caps_.utf8) return cp437::utf8(code);
  static const auto table = [] {
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = asciiGlyph(static_cast<std::uint8_t>(i));
    return t;
  }();
  return {&table[code], 1};
}

bool FrameWriter::blinksInSoftware(const CellScreen& screen) const {
  if (caps_.blink != BlinkMode::Software) return false;
  for (int r = 1; r <= CellScreen::kRows; ++r)
    for (int c = 1; c <= CellScreen::kCols; ++c)
      if (attrBlink(screen.at(r, c).attr)) return true;
  return false;
}

// Forgets everything believed about the terminal. Row and column 0 mean an unknown place, and
// cursorShown_ is -1 for unknown, 0 for hidden and 1 for shown.
void FrameWriter::invalidate() {
  valid_ = false;
  pen_.known = false;
  curRow_ = curCol_ = 0;
  cursorShown_ = -1;
}

FrameWriter::Drawn FrameWriter::resolve(const Cell& c, bool blinkOn) const {
  Drawn d;
  d.ch = c.ch;
  d.fg = static_cast<std::uint8_t>(attrFg(c.attr));
  d.bg = static_cast<std::uint8_t>(attrBg(c.attr));
  if (attrBlink(c.attr)) {
    if (caps_.blink == BlinkMode::Terminal) {
      d.blink = true;
    } else if (caps_.blink == BlinkMode::Software && !blinkOn) {
      d.ch = ' ';  // the off phase: a blank, which shows only the background
    }
  }
  // Without colours both are levelled to 0, so cells that differ in colour alone compare equal and
  // are not sent again.
  if (caps_.colours < 8) d.fg = d.bg = 0;
  return d;
}

// Compares what the eye sees: two blanks match when their backgrounds do, whatever their
// foregrounds, and two full blocks match without regard to background.
bool FrameWriter::looksSame(const Drawn& a, const Drawn& b) const {
  if (a == b) return true;
  if (isBlank(a.ch) && isBlank(b.ch)) return a.bg == b.bg;
  if (isSolid(a.ch) && isSolid(b.ch)) return a.fg == b.fg && a.blink == b.blink;
  return false;
}

// Picks a short sequence for the move. From row 3, column 10, column 11 takes "ESC [C", column 14
// "ESC [4C", and row 4, column 1 a carriage return and line feed. Other places are addressed
// outright, leaving out coordinates that are 1. An unknown place, column 0, rules out the relative
// forms.
void FrameWriter::moveTo(std::string& out, int row, int col) {
  if (curRow_ == row && curCol_ == col) return;
  if (curRow_ == row && curCol_ > 0 && col > curCol_) {
    out += "\x1b[";
    if (col - curCol_ > 1) appendNumber(out, col - curCol_);
    out += 'C';
  } else if (curRow_ > 0 && row == curRow_ + 1 && col == 1 && curCol_ > 0) {
    out += "\r\n";
  } else {
    out += "\x1b[";
    if (row != 1 || col != 1) appendNumber(out, row);
    if (col != 1) {
      out += ';';
      appendNumber(out, col);
    }
    out += 'H';
  }
  curRow_ = row;
  curCol_ = col;
}

void FrameWriter::setPen(std::string& out, const Drawn& d) {
  const bool needFg = !isBlank(d.ch);
  const bool needBg = !isSolid(d.ch);
  const bool coloured = caps_.colours >= 8;
  const bool rgb = coloured && caps_.trueColour;
  // Here colours 8 to 15 are made from bold plus the dark colour, as there are no separate codes
  // to use for them.
  const bool boldBright = !rgb && (caps_.colours < 16 || caps_.linuxConsole);
  std::string params;
  auto add = [&](int n) {
    if (!params.empty()) params += ';';
    appendNumber(params, n);
  };
  auto addRgb = [&](int selector, int colour) {
    const vga::Rgb& c = vga::kPalette[colour];
    add(selector);
    add(2);
    add(c.r);
    add(c.g);
    add(c.b);
  };
  auto addFg = [&](int fg) {
    if (rgb) {
      addRgb(38, fg);
    } else {
      add((boldBright || fg < 8 ? 30 : 90) + kAnsi[fg & 7]);
    }
  };
  auto addBg = [&](int bg) {
    if (rgb) {
      addRgb(48, bg);
    } else {
      add(40 + kAnsi[bg & 7]);
    }
  };
  // Starts from the present pen, so a colour that this glyph does not show is neither sent nor
  // recorded as changed. A later glyph that needs it then still sees the difference.
  Pen target = pen_;
  if (!pen_.known) {
    // From a reset everything is set, so the terminal's own default colours
    // never show through.
    add(0);
    target = Pen{d.fg, d.bg, d.blink, true};
    if (coloured) {
      if (boldBright && d.fg >= 8) add(1);
      addFg(d.fg);
      addBg(d.bg);
    }
    if (d.blink) add(5);
  } else {
    if (needFg && d.fg != pen_.fg) {
      target.fg = d.fg;
      if (coloured) {
        if (boldBright) {
          // Bold and hue are sent separately, and only when they change: from colour 7 to 12 this
          // gives "1;31", and from 12 to 4 just "22".
          if ((d.fg >= 8) != (pen_.fg >= 8)) add(d.fg >= 8 ? 1 : 22);
          if ((d.fg & 7) != (pen_.fg & 7)) add(30 + kAnsi[d.fg & 7]);
        } else {
          addFg(d.fg);
        }
      }
    }
    if (needBg && d.bg != pen_.bg) {
      target.bg = d.bg;
      if (coloured) addBg(d.bg);
    }
    if (needFg && d.blink != pen_.blink) {
      target.blink = d.blink;
      add(d.blink ? 5 : 25);
    }
  }
  pen_ = target;
  if (params.empty()) return;
  out += "\x1b[";
  out += params;
  out += 'm';
}

std::string FrameWriter::frame(const CellScreen& screen, CursorState cursor, bool blinkOn,
                               int rows) {
  if (rows > CellScreen::kRows) rows = CellScreen::kRows;
  std::string out;
  const bool clearing = !valid_;
  if (!valid_) {
    // Start from a known, cleared screen of blanks in light grey on black.
    pen_.known = false;
    // The pen goes out before the clear, because a terminal with back colour erase fills the
    // screen with the current background.
    setPen(out, Drawn{'A', 7, 0, false});
    out += caps_.clear;
    curRow_ = curCol_ = 1;
    for (auto& d : shown_) d = Drawn{' ', 7, 0, false};
    if (!caps_.backColourErase) {
      // The clear used the terminal's own background: draw every cell.
      for (auto& d : shown_) d.bg = 255;
    }
    valid_ = true;
  }
  // Measured after the clear, so that cellsChanged tells of the cell loop alone.
  const std::size_t prefix = out.size();
  bool hid = false;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= CellScreen::kCols; ++c) {
      const std::size_t i = static_cast<std::size_t>((r - 1) * CellScreen::kCols + (c - 1));
      Drawn d = resolve(screen.at(r, c), blinkOn);
      if (looksSame(shown_[i], d)) continue;
      // Hidden once per frame, before the first change, so that the cursor is not seen running
      // over the screen. It is shown again at the end if the game wants it.
      if (!hid && cursorShown_ != 0 && !caps_.synchronized) {
        out += caps_.hideCursor;
        cursorShown_ = 0;
        hid = true;
      }
      // A short run of unchanged cells in the same colours is cheaper to
      // write again than to step over.
      if (curRow_ == r && curCol_ > 0 && c > curCol_ && c - curCol_ <= 3) {
        std::string gap;
        bool ok = pen_.known;
        for (int g = curCol_; ok && g < c; ++g) {
          // The cells stepped over looked unchanged, so shown_ says what to write again. One that
          // needs another pen spoils the shortcut, and moveTo does the step instead.
          const Drawn& s = shown_[static_cast<std::size_t>((r - 1) * CellScreen::kCols + (g - 1))];
          bool samePen = (isBlank(s.ch) || (s.fg == pen_.fg && s.blink == pen_.blink)) &&
                         (isSolid(s.ch) || s.bg == pen_.bg);
          ok = samePen;
          gap += glyph(s.ch);
        }
        // Counted in bytes, not cells: three box glyphs in UTF-8 can take 9 bytes, more than a
        // cursor move.
        if (ok && gap.size() <= 4) {
          out += gap;
          curCol_ = c;
        }
      }
      if (caps_.eraseChars && caps_.backColourErase && isBlank(d.ch)) {
        // A run of blanks in one background is erased in one sequence.
        int n = 1;
        while (c + n <= CellScreen::kCols) {
          Drawn next = resolve(screen.at(r, c + n), blinkOn);
          if (!isBlank(next.ch) || next.bg != d.bg) break;
          ++n;
        }
        if (n >= kMinErasedRun) {
          moveTo(out, r, c);
          setPen(out, d);
          out += "\x1b[";
          appendNumber(out, n);
          out += 'X';
          for (int k = 0; k < n; ++k) shown_[i + static_cast<std::size_t>(k)] = d;
          // The loop adds the last 1. Erasing does not move the cursor, so curCol_ stays at the
          // start of the run.
          c += n - 1;
          continue;
        }
      }
      moveTo(out, r, c);
      setPen(out, d);
      out += glyph(d.ch);
      shown_[i] = d;
      // After the last column the cursor's place depends on the terminal.
      curCol_ = c == CellScreen::kCols ? 0 : c + 1;
      // With the place unknown, the next moveTo has to address its target in full.
      if (curCol_ == 0) curRow_ = 0;
    }
  }
  const bool cellsChanged = out.size() > prefix;
  if (cursor.visible) {
    int row = cursor.row < 1 ? 1 : (cursor.row > rows ? rows : cursor.row);
    int col =
        cursor.col < 1 ? 1 : (cursor.col > CellScreen::kCols ? CellScreen::kCols : cursor.col);
    moveTo(out, row, col);
    if (cursorShown_ != 1) {
      out += caps_.showCursor;
      cursorShown_ = 1;
    }
  } else if (cursorShown_ != 0) {
    out += caps_.hideCursor;
    cursorShown_ = 0;
  }
  // A frame goes out in one write: a short one reaches the terminal whole, so
  // only a long one, which the terminal may read in pieces, is bracketed.
  if (caps_.synchronized && (cellsChanged || clearing) && out.size() > kWholeFrameBytes)
    out = "\x1b[?2026h" + out + "\x1b[?2026l";
  return out;
}

}  // namespace reelix
