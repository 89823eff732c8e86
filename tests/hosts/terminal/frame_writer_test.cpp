/*
 * Feeds CellScreen models to a FrameWriter and judges the bytes it returns. The writer remembers
 * what it last sent and where the cursor and colours stand, so a frame normally holds only what
 * changed. That is why a MiniTerminal has to play the frames of one writer from the first on,
 * without a gap, and why a test that pins exact bytes first sends frames to reach a known state.
 * expectShows compares terminal and model cell by cell; other checks bound the size of a frame or
 * look for certain sequences. Random content comes from fixed seeds, so a failure repeats.
 */
#include "hosts/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "console/cp437.h"
#include "support/mini_terminal.h"

namespace reelix {
namespace {

// The terminal shows the model as drawn in the given blink phase.
void expectShows(const MiniTerminal& t, const CellScreen& s, const TerminalCaps& caps, bool on,
                 int rows = 25) {
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const Cell& m = s.at(r, c);
      const auto& got = t.at(r, c);
      int fg = attrFg(m.attr), bg = attrBg(m.attr);
      bool blink = false;
      bool offPhase = false;  // a software blink's off phase shows a blank
      if (attrBlink(m.attr)) {
        if (caps.blink == BlinkMode::Terminal) blink = true;
        if (caps.blink == BlinkMode::Software && !on) offPhase = true;
      }
      const bool blankChar = m.ch == ' ' || m.ch == 0 || m.ch == 255;
      bool blank = blankChar || offPhase;
      if (blank) {
        // A blank may be sent as a space or in its own glyph, but a visible character in its off
        // phase must be a space.
        ASSERT_TRUE(got.glyph == " " || (blankChar && got.glyph == cp437::utf8(m.ch)))
            << r << "," << c;
      } else {
        ASSERT_EQ(got.glyph, cp437::utf8(m.ch)) << r << "," << c;
      }
      // Nobody can see the foreground or blink of a blank, so the writer is free to leave them
      // stale; the background is compared for blanks too.
      if (!blank) {
        ASSERT_EQ(got.fg, fg) << r << "," << c;
        ASSERT_EQ(got.blink, blink) << r << "," << c;
      }
      // A full block's background shows too, where a font leaves space
      // between the lines.
      ASSERT_EQ(got.bg, bg) << r << "," << c;
    }
  }
}

// Advances the seed in place, with unsigned arithmetic wrapping at 32 bits. The low bits of such a
// generator repeat after a few steps, the lowest one simply alternating, so they are shifted out
// before callers take remainders.
std::uint32_t lcg(std::uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

void scribble(CellScreen& s, std::uint32_t& seed, int count) {
  for (int i = 0; i < count; ++i) {
    // The draws go into separate variables: inside one argument list the order of the lcg calls
    // would be unspecified, and the same seed could give another screen.
    int r = 1 + static_cast<int>(lcg(seed) % 25), c = 1 + static_cast<int>(lcg(seed) % 80);
    auto ch = static_cast<std::uint8_t>(lcg(seed) % 4 == 0 ? ' ' : lcg(seed) % 256);
    int fg = static_cast<int>(lcg(seed) % 32), bg = static_cast<int>(lcg(seed) % 8);
    s.at(r, c) = Cell{ch, makeAttr(fg, bg)};
  }
}

// Runs of cells on one background in a few alternating colours (as the
// marquee's dots), with blanks and blocks among them, some blinking, some
// reaching the last column.
void stripes(CellScreen& s, std::uint32_t& seed, int count) {
  static const std::uint8_t glyphs[] = {'.', '.', 'x', ' ', 219, 220, 205, 0};
  for (int i = 0; i < count; ++i) {
    const int r = 1 + static_cast<int>(lcg(seed) % 25);
    const int len = 4 + static_cast<int>(lcg(seed) % 40);
    // One run in four ends exactly at column 80: with a length of 4 it starts at 77. The others
    // start at 1 to 40 and are up to 43 long, so the longest would reach column 82 if the loop
    // below did not stop at the edge.
    const int first = lcg(seed) % 4 == 0 ? 81 - len : 1 + static_cast<int>(lcg(seed) % 40);
    const int colours = 2 + static_cast<int>(lcg(seed) % 4);
    const int base = static_cast<int>(lcg(seed) % 16), bg = static_cast<int>(lcg(seed) % 8);
    const int blink = lcg(seed) % 3 == 0 ? 16 : 0;
    for (int k = 0; k < len && first + k <= 80; ++k) {
      const std::uint8_t ch = lcg(seed) % 5 == 0 ? glyphs[lcg(seed) % 8] : '.';
      // Now and then a cell on another background, or blinking otherwise.
      const int cellBg = lcg(seed) % 9 == 0 ? (bg + 1) % 8 : bg;
      const int cellBlink = lcg(seed) % 9 == 0 ? 16 - blink : blink;
      // Steps of 5 round the 16 colours keep up to five neighbours distinct: base 3 with three
      // colours gives 3, 8, 13 and then 3 again.
      s.at(r, first + k) = Cell{ch, makeAttr(cellBlink + (base + 5 * (k % colours)) % 16, cellBg)};
    }
  }
}

TEST(FrameWriter, TerminalAlwaysShowsTheModel) {
  struct Setup {
    const char* name;
    int colours;
    bool linuxConsole;
    BlinkMode blink;
    bool trueColour = false;
    bool relative = true;  // line feed and backspace move the cursor
    bool erase = false;
  };
  const Setup setups[] = {
      {"erasing, no line feed or backspace moves", 256, false, BlinkMode::Software, false, false,
       true},
      {"erasing, true colour, terminal blink", 256, false, BlinkMode::Terminal, true, true, true},
      {"16 colours, software blink", 256, false, BlinkMode::Software},
      {"8 colours, bold for bright", 8, false, BlinkMode::Software},
      {"Linux console", 8, true, BlinkMode::Software},
      {"terminal blink", 16, false, BlinkMode::Terminal},
      {"no blink", 16, false, BlinkMode::None},
      {"true colour", 256, false, BlinkMode::Software, true},
      {"true colour, 8 colours described", 8, false, BlinkMode::Terminal, true},
  };
  for (const auto& setup : setups) {
    SCOPED_TRACE(setup.name);
    TerminalCaps caps;
    caps.colours = setup.colours;
    caps.linuxConsole = setup.linuxConsole;
    caps.blink = setup.blink;
    caps.trueColour = setup.trueColour;
    caps.lineFeedDown = caps.backspaceLeft = setup.relative;
    caps.eraseChars = setup.erase;
    // One writer, terminal and screen serve all 90 steps, so an error in the writer's memory of
    // the terminal can show up in a later frame.
    FrameWriter w(caps);
    MiniTerminal t(!setup.trueColour && (setup.colours < 16 || setup.linuxConsole), setup.relative);
    CellScreen s;
    std::uint32_t seed = 7;
    for (int step = 0; step < 90; ++step) {
      if (step % 2 == 0)
        scribble(s, seed, step == 0 ? 2000 : static_cast<int>(lcg(seed) % 40));
      else
        stripes(s, seed, 1 + static_cast<int>(lcg(seed) % 4));
      bool on = step % 3 != 0;
      if (step == 30 || step == 75) w.invalidate();
      t.play(w.frame(s, CursorState{}, on));
      expectShows(t, s, w.caps(), on);
      // A failed ASSERT inside expectShows leaves only that function; without this the loop would
      // run on and report later frames too.
      if (HasFatalFailure()) return;
    }
  }
}

// The marquee: dots in three blinking colours, from a column on.
void marquee(CellScreen& s, int first) {
  // Dots 0, 1 and 2 get colours 12, 15 and (12 + 6) % 16 = 2, plus 16 for blinking. There are 35
  // dots, so a start at 18 ends at column 52 and a start at 46 ends at 80.
  for (int k = 0; k < 35; ++k)
    s.at(1, first + k) = Cell{'.', makeAttr(16 + (12 + 3 * (k % 3)) % 16, 0)};
}

TEST(FrameWriter, ShortWaysThatShowExactlyTheFrame) {
  struct Case {
    const char* name;
    void (*before)(CellScreen&);
    // Null means that no cell changes: the first frame is then drawn in the off phase and the
    // measured one only turns the blinking cells on.
    void (*after)(CellScreen&);
    std::size_t most;  // bytes
    bool trueColour = false;
    BlinkMode blink = BlinkMode::Software;
    bool relative = true;
  };
  auto cabinet = [](CellScreen& s) {
    marquee(s, 18);
    for (int row : {5, 7, 9}) {
      for (int c = 19; c <= 28; ++c) s.at(row, c) = Cell{' ', makeAttr(9, 0)};
      for (int k = 0; k < 6; ++k)
        s.at(row, 20 + k) = Cell{static_cast<std::uint8_t>("CHERRY"[k]), makeAttr(9, 0)};
    }
  };
  auto click = [](CellScreen& s) {
    const char* words[] = {"RAVEN ", "BELL  ", "ACORN "};
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 6; ++k)
        s.at(5 + 2 * r, 20 + k).ch = static_cast<std::uint8_t>(words[r][k]);
  };
  // Some limits come from counting bytes. The 217 are 7 for the move to row 1, column 18, and 35
  // times a 5-byte colour and a dot. The click needs three words of 6 characters plus 19 bytes of
  // moves, 37; with absolute moves of 7 bytes each it is 18 + 21 = 39.
  const Case cases[] = {
      // In turn: a colour change at every dot, 217 bytes.
      {"the marquee's dots come on", cabinet, nullptr, 175},
      {"in 24-bit colour", cabinet, nullptr, 230, true},
      // The first layer ends at the last column, where the cursor is lost.
      {"at the right edge", [](CellScreen& s) { marquee(s, 46); }, nullptr, 180},
      {"five colours, drawn in turn",
       [](CellScreen& s) {
         for (int k = 0; k < 40; ++k) s.at(3, 10 + k) = Cell{'o', makeAttr(16 + 9 + k % 5, 1)};
       },
       nullptr, 260},
      // Line feeds and steps back between the rows: 7 + 6 + 6 bytes of moves.
      {"a reel clicks", cabinet, click, 37},
      {"without line feed or backspace moves", cabinet, click, 39, false, BlinkMode::Software,
       false},
      {"the terminal blinks", cabinet, click, 37, false, BlinkMode::Terminal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalCaps caps;
    caps.trueColour = c.trueColour;
    caps.blink = c.blink;
    caps.lineFeedDown = caps.backspaceLeft = c.relative;
    FrameWriter w(caps);
    MiniTerminal t(false, c.relative);
    CellScreen s;
    c.before(s);
    t.play(w.frame(s, {}, c.after != nullptr));
    if (c.after) c.after(s);
    const std::string bytes = w.frame(s, {}, true);
    t.play(bytes);
    expectShows(t, s, w.caps(), true);
    EXPECT_LE(bytes.size(), c.most) << testing::PrintToString(bytes);
  }
}

TEST(FrameWriter, ALongFrameWithoutSynchronizedOutputWritesEachCellOnce) {
  CellScreen s;
  std::uint32_t seed = 3;
  scribble(s, seed, 600);
  marquee(s, 18);
  for (bool synchronized : {false, true}) {
    TerminalCaps caps;
    caps.synchronized = synchronized;
    FrameWriter w(caps);
    MiniTerminal t(false);
    const std::string bytes = w.frame(s, {}, true);
    // Guards the premise: the frame must really be a long one, or the counts below would prove
    // nothing.
    ASSERT_GT(bytes.size(), FrameWriter::kWholeFrameBytes);
    t.play(bytes);
    expectShows(t, s, w.caps(), true);
    // Synchronized, the terminal shows only the finished frame: layers may be drawn.
    if (synchronized)
      EXPECT_GT(t.mostWrites(), 1);
    else
      EXPECT_EQ(t.mostWrites(), 1);
  }
}

TEST(FrameWriter, SendsNothingWhenNothingChanges) {
  FrameWriter w{TerminalCaps{}};
  CellScreen s;
  s.at(3, 4) = Cell{'X', makeAttr(12, 1)};
  EXPECT_FALSE(w.frame(s, {}, true).empty());
  EXPECT_EQ(w.frame(s, {}, true), "");
  // A blank that only changes its foreground looks the same.
  s.at(10, 10).attr = makeAttr(14, 0);
  EXPECT_EQ(w.frame(s, {}, true), "");
}

TEST(FrameWriter, OneCellChangeIsShort) {
  FrameWriter w{TerminalCaps{}};
  CellScreen s;
  w.frame(s, {}, true);
  s.at(5, 10) = Cell{219, makeAttr(9, 0)};
  EXPECT_EQ(w.frame(s, {}, true), "\x1b[5;10H\x1b[94m\xe2\x96\x88");
  s.at(5, 11) = Cell{'A', makeAttr(9, 0)};
  EXPECT_EQ(w.frame(s, {}, true), "A");  // the cursor is already there
  // After the A the cursor is at column 12. Columns 12 and 13 are blank anyway, and writing them
  // takes 2 bytes against 4 for a move.
  s.at(5, 14) = Cell{'B', makeAttr(9, 0)};
  EXPECT_EQ(w.frame(s, {}, true), "  B");  // two blanks are cheaper than a move
  // From column 15 to 30 the move takes 5 bytes against 15 blanks. The foreground is still 9, so
  // only the background is sent.
  s.at(5, 30) = Cell{'C', makeAttr(9, 4)};
  EXPECT_EQ(w.frame(s, {}, true), "\x1b[15C\x1b[41mC");
}

TEST(FrameWriter, ColoursInEachTerminalKind) {
  struct Case {
    int colours;
    bool linuxConsole;
    int fg;
    int bg;
    const char* sgr;
    bool trueColour = false;
  };
  // VGA and ANSI numbers swap red and blue: foreground 1 becomes 34 and 6 becomes 33, and
  // background 3 becomes 46. Bright colours count from 90, so 9 is 94, or they are the dark colour
  // with a 1 for bold in front. Only what differs from 7 on 0 is sent, so 7 on 0 itself needs
  // nothing.
  const Case cases[] = {
      // From the light grey on black of a cleared screen.
      {256, false, 1, 0, "\x1b[34m"},
      {256, false, 4, 0, "\x1b[31m"},
      {256, false, 6, 3, "\x1b[33;46m"},
      {256, false, 9, 0, "\x1b[94m"},
      {256, false, 12, 4, "\x1b[91;41m"},
      {256, false, 15, 7, "\x1b[97;47m"},
      {16, false, 8, 0, "\x1b[90m"},
      {8, false, 9, 0, "\x1b[1;34m"},
      {8, false, 14, 1, "\x1b[1;33;44m"},
      {8, true, 12, 0, "\x1b[1;31m"},
      {256, true, 15, 0, "\x1b[1m"},
      {256, false, 7, 0, ""},
      {2, false, 15, 4, ""},
      // 24-bit colour: the VGA's values, whatever the terminal's theme.
      {256, false, 6, 3, "\x1b[38;2;170;85;0;48;2;0;170;170m", true},
      {256, false, 12, 4, "\x1b[38;2;255;85;85;48;2;170;0;0m", true},
      {8, false, 9, 0, "\x1b[38;2;85;85;255m", true},
      {256, true, 15, 0, "\x1b[1m", true},  // not on the Linux console
      {2, false, 15, 4, "", true},          // nor without colours
  };
  for (const auto& c : cases) {
    TerminalCaps caps;
    caps.colours = c.colours;
    caps.linuxConsole = c.linuxConsole;
    caps.trueColour = c.trueColour;
    FrameWriter w(caps);
    CellScreen s;
    w.frame(s, {}, true);
    s.at(2, 5) = Cell{'x', makeAttr(c.fg, c.bg)};
    // The cursor starts at row 1, column 1. A line feed and four steps right take 5 bytes, where
    // an absolute move would take 6.
    EXPECT_EQ(w.frame(s, {}, true), std::string("\n\x1b[4C") + c.sgr + "x")
        << c.colours << " colours, fg " << c.fg << " bg " << c.bg;
  }
}

TEST(FrameWriter, SoftwareBlinkFlipsOnlyBlinkingCells) {
  FrameWriter w{TerminalCaps{}};
  CellScreen s;
  s.at(1, 1) = Cell{'S', makeAttr(15, 0)};
  s.at(16, 20) = Cell{219, makeAttr(28, 0)};
  s.at(16, 21) = Cell{'W', makeAttr(31, 4)};
  w.frame(s, {}, true);
  std::string off = w.frame(s, {}, false);
  // The cursor stood just after the W, at column 22, so two backspaces reach the block at 20. The
  // steady S is not sent again.
  EXPECT_EQ(off, "\b\b\x1b[40m \x1b[41m ");  // blanks in their backgrounds
  EXPECT_TRUE(w.blinksInSoftware(s));
  EXPECT_EQ(w.frame(s, {}, false), "");
  // The block in its own background too.
  EXPECT_EQ(w.frame(s, {}, true), "\b\b\x1b[91;40m\xe2\x96\x88\x1b[97;41mW");

  TerminalCaps terminal;
  terminal.blink = BlinkMode::Terminal;
  FrameWriter t(terminal);
  EXPECT_FALSE(t.blinksInSoftware(s));
  // In terminal mode the phase passed in does not hide the cell: even with false the block is
  // sent, with parameter 5 for blinking.
  EXPECT_NE(t.frame(s, {}, false).find("\x1b[91;5m\xe2\x96\x88"), std::string::npos);

  // On the Linux console a request for terminal blinking is not followed, and the writer does the
  // blinking itself.
  TerminalCaps linuxTerminalBlink = terminal;
  linuxTerminalBlink.linuxConsole = true;
  EXPECT_TRUE(FrameWriter(linuxTerminalBlink).blinksInSoftware(s));
}

TEST(FrameWriter, RunsOfBlanksAreErasedWhereTheTerminalCan) {
  CellScreen s;
  for (int col = 20; col <= 64; ++col) s.at(22, col) = Cell{'p', makeAttr(15, 4)};
  s.at(1, 18) = Cell{'.', makeAttr(28, 0)};  // blinks in software
  TerminalCaps caps;
  caps.eraseChars = true;
  FrameWriter w(caps);
  MiniTerminal t(false);
  t.play(w.frame(s, {}, true));
  // The prompt blanked: one erase in the row's background, not 45 blanks.
  for (int col = 20; col <= 64; ++col) s.at(22, col) = Cell{' ', makeAttr(7, 4)};
  // Erasing does not move the cursor, so this neighbour shows whether the writer steps over the
  // erased run before going on.
  s.at(22, 65) = Cell{'!', makeAttr(7, 0)};
  std::string blanked = w.frame(s, {}, true);
  EXPECT_NE(blanked.find("\x1b[45X"), std::string::npos) << blanked;
  EXPECT_LT(blanked.size(), 30u) << blanked;
  t.play(blanked);
  EXPECT_EQ(t.at(22, 20).glyph, " ");
  EXPECT_EQ(t.at(22, 64).bg, 4);
  EXPECT_EQ(t.at(22, 65).glyph, "!");
  // The blink's off phase shows the background only: a blank.
  std::string off = w.frame(s, {}, false);
  t.play(off);
  EXPECT_EQ(t.at(1, 18).glyph, " ") << off;
  t.play(w.frame(s, {}, true));
  EXPECT_EQ(t.at(1, 18).glyph, ".");
}

// True when an SGR sequence of the stream sets a foreground or background colour.
bool setsAColour(const std::string& stream) {
  for (std::size_t at = stream.find("\x1b["); at != std::string::npos;
       at = stream.find("\x1b[", at + 2)) {
    // Other sequences stop at a different character: a move ends in H or C, and the one for
    // synchronized output stops at once at its question mark.
    std::size_t end = stream.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || stream[end] != 'm') continue;
    std::string params = stream.substr(at + 2, end - at - 2);
    // The <= lets an empty list through once, so that a bare reset is read as 0. For "1;34" the
    // first pass reads 1, then p = 2 gives 34, a foreground colour.
    for (std::size_t p = 0; p <= params.size();) {
      std::size_t q = params.find(';', p);
      if (q == std::string::npos) q = params.size();
      int n = q > p ? std::stoi(params.substr(p, q - p)) : 0;
      // 39 and 49 fall between the ranges: they restore the default colours and so do not count as
      // setting one.
      if ((n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 97) ||
          (n >= 100 && n <= 107))
        return true;
      p = q + 1;
    }
  }
  return false;
}

TEST(FrameWriter, WithoutColoursBlinkingStays) {
  CellScreen s;
  s.at(16, 20) = Cell{219, makeAttr(28, 0)};
  s.at(16, 21) = Cell{'W', makeAttr(31, 4)};
  s.at(20, 1) = Cell{'Y', makeAttr(15, 1)};
  TerminalCaps caps;
  caps.colours = 0;
  FrameWriter w(caps);
  std::string on = w.frame(s, {}, true);
  EXPECT_FALSE(setsAColour(on)) << on;
  EXPECT_NE(on.find("\xe2\x96\x88W"), std::string::npos);
  EXPECT_TRUE(w.blinksInSoftware(s));
  EXPECT_EQ(w.frame(s, {}, false), "\b\b  ");  // the off phase: blanks
  EXPECT_EQ(w.frame(s, {}, true), "\b\b\xe2\x96\x88W");

  caps.blink = BlinkMode::Terminal;
  FrameWriter t(caps);
  std::string drawn = t.frame(s, {}, false);
  EXPECT_FALSE(setsAColour(drawn)) << drawn;
  EXPECT_NE(drawn.find("\x1b[5m\xe2\x96\x88W"), std::string::npos) << drawn;
}

TEST(FrameWriter, CursorSynchronizedOutputAndShortTerminals) {
  TerminalCaps caps;
  caps.synchronized = true;
  FrameWriter w(caps);
  CellScreen s;
  s.at(25, 1) = Cell{'Z', makeAttr(7, 0)};
  // Seven full rows, 560 characters, make the first frame long enough to be wrapped in
  // synchronized output.
  for (int col = 1; col <= 80; ++col)
    for (int row : {2, 4, 6, 8, 10, 12, 14}) s.at(row, col) = Cell{'x', makeAttr(7, 0)};
  std::string first = w.frame(s, CursorState{22, 3, true}, true, 24);
  EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");
  EXPECT_EQ(first.find('Z'), std::string::npos) << "row 25 is not on a 24-row terminal";
  MiniTerminal t(false);
  t.play(first);
  EXPECT_TRUE(t.cursorVisible());
  // The cursor must return to the place asked for, not stay where drawing ended.
  EXPECT_EQ(t.row(), 22);
  EXPECT_EQ(t.col(), 3);
  EXPECT_FALSE(t.syncOpen());
  // A short change goes out bare: it reaches the terminal in one piece.
  s.at(5, 5) = Cell{'Q', makeAttr(7, 0)};
  std::string small = w.frame(s, CursorState{22, 3, true}, true, 24);
  EXPECT_NE(small.find('Q'), std::string::npos);
  EXPECT_EQ(small.find("\x1b[?2026"), std::string::npos) << small;
  // Moving only the cursor sends only the move; column 81 stays at 80.
  EXPECT_EQ(w.frame(s, CursorState{22, 81, true}, true, 24), "\x1b[77C");
  EXPECT_EQ(w.frame(s, CursorState{22, 81, false}, true, 24), "\x1b[?25l");
}

TEST(FrameWriter, AsciiStandInsWithoutUtf8) {
  TerminalCaps caps;
  caps.utf8 = false;
  FrameWriter w(caps);
  for (int code = 0; code < 256; ++code) {
    std::string_view g = w.glyph(static_cast<std::uint8_t>(code));
    // One byte per glyph keeps the columns aligned, and a control character here could move the
    // terminal's cursor instead of showing.
    ASSERT_EQ(g.size(), 1u) << code;
    EXPECT_GE(static_cast<unsigned char>(g[0]), 0x20) << code;
    EXPECT_LT(static_cast<unsigned char>(g[0]), 0x7f) << code;
    if (code >= 32 && code < 127) {
      EXPECT_EQ(g[0], code);
    }
  }
  const std::pair<int, char> cabinet[] = {{176, '.'}, {177, ':'}, {178, '#'}, {186, '|'},
                                          {196, '-'}, {205, '='}, {219, '#'}, {220, '_'},
                                          {221, '['}, {222, ']'}, {223, '"'}, {201, '+'}};
  for (auto [code, ch] : cabinet) EXPECT_EQ(asciiGlyph(static_cast<std::uint8_t>(code)), ch);
  CellScreen s;
  for (int i = 0; i < 256; ++i) s.at(1 + i / 80, 1 + i % 80).ch = static_cast<std::uint8_t>(i);
  // Covers the whole frame, escape sequences included. The cast is needed because char may be
  // signed, and a byte from 0x80 up would then be negative and pass.
  for (char c : w.frame(s, {}, true)) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

}  // namespace
}  // namespace reelix
