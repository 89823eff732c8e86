// Bytes sent to the terminal by our frame writer and by ncursesw for the same
// screens: a full 80x25 frame of a cabinet-like screen with about 10% blinking
// cells, a change of one cell, and one flip of the blink phase.
// Usage: terminal_bytes_bench [TERM]   (default xterm-256color)
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/cell_screen.h"
#include "console/cp437.h"
#include "hosts/terminal/frame_writer.h"

// After our own headers: term.h defines macros named like their functions.
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on
#undef lines
#undef columns

using namespace reelix;

namespace {

// Layers are painted back to front: the shaded panel fills columns 11 to 59 first, then the reels,
// light bar and blinking rows overwrite parts of it. Rows and columns count from 1.
CellScreen sampleScreen() {
  CellScreen s;
  // A cabinet: a frame of blocks, shaded panels, reels, a light bar.
  for (int c = 10; c <= 60; ++c) {
    s.at(1, c) = Cell{220, makeAttr(9, 0)};
    s.at(18, c) = Cell{223, makeAttr(9, 0)};
  }
  for (int r = 2; r <= 17; ++r) {
    s.at(r, 10) = Cell{219, makeAttr(9, 0)};
    s.at(r, 60) = Cell{219, makeAttr(9, 0)};
    for (int c = 11; c <= 59; ++c) s.at(r, c) = Cell{176, makeAttr(1, 0)};
  }
  for (int reel = 0; reel < 3; ++reel) {
    for (int r = 4; r <= 10; ++r) {
      for (int c = 0; c < 9; ++c) {
        // Each reel is 9 columns wide and starts 11 after the last, leaving a 2-column gap: reel 2
        // covers columns 41 to 49.
        int col = 19 + reel * 11 + c;
        bool edge = r == 4 || r == 10;
        s.at(r, col) = Cell{static_cast<std::uint8_t>(edge ? 205 : ' '), makeAttr(15, 0)};
      }
    }
    // Names are padded to 7 characters because the loop below always copies 7. The index (reel +
    // r) % 3 varies the order: reel 0 shows BELL, LEMON, CHERRY at rows 5, 7, 9, and row 7 is the
    // bright one.
    const char* names[] = {"CHERRY ", "LEMON  ", "BELL   "};
    for (int r : {5, 7, 9})
      for (int k = 0; k < 7; ++k)
        s.at(r, 20 + reel * 11 + k) =
            Cell{static_cast<std::uint8_t>(names[(reel + r) % 3][k]), makeAttr(r == 7 ? 15 : 7, 0)};
  }
  // The light bar and some blinking text: about 200 blinking cells.
  for (int c = 12; c <= 58; ++c) s.at(16, c) = Cell{219, makeAttr(28, 0)};
  // Foregrounds from 16 up blink: 25 is 9 + 16 and 31 is 15 + 16. These 3 rows of 47 cells plus
  // the 47 of the light bar make 188.
  for (int r = 12; r <= 14; ++r)
    for (int c = 12; c <= 58; ++c) s.at(r, c) = Cell{178, makeAttr(c % 2 ? 25 : 31, 4)};
  const std::string side = "PAYS $  5.00";
  for (int r = 2; r <= 17; ++r)
    for (std::size_t k = 0; k < side.size(); ++k)
      s.at(r, 64 + static_cast<int>(k)) = Cell{static_cast<std::uint8_t>(side[k]), makeAttr(2, 0)};
  const std::string money = "You now have $ 25.00";
  for (std::size_t k = 0; k < money.size(); ++k)
    s.at(20, 20 + static_cast<int>(k)) = Cell{static_cast<std::uint8_t>(money[k]), makeAttr(15, 0)};
  return s;
}

// Every cell drawn: glyphs of all kinds, colours changing every few cells,
// one cell in ten blinking.
CellScreen denseScreen() {
  CellScreen s;
  // The fixed seed and the 32-bit wrap-around give the same screen on every run, so byte counts
  // can be compared between runs.
  std::uint32_t seed = 1;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      seed = seed * 1664525u + 1013904223u;
      int run = (c - 1) / 4;
      int fg = (run + r) % 15 + 1, bg = (run / 3 + r) % 8;
      // A glyph in its own background colour would be invisible. 15 can't clash, as bg is at most
      // 7.
      if (fg == bg) fg = 15;
      if ((seed >> 24) % 10 == 0) fg += 16;
      s.at(r, c) = Cell{static_cast<std::uint8_t>(33 + (seed >> 8) % 222), makeAttr(fg, bg)};
    }
  }
  return s;
}

int blinkingCells(const CellScreen& s) {
  int n = 0;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) n += attrBlink(s.at(r, c).attr) ? 1 : 0;
  return n;
}

// Byte counts for the three updates; each counts only what that update added.
struct Figures {
  std::size_t full = 0, oneCell = 0, flip = 0;
};

// One writer takes all three frames in order, so the second differs from its predecessor by one
// cell and the third only by blink phase. The set-up string is charged to the full frame alone.
Figures ours(const CellScreen& s, const CellScreen& changed, TerminalCaps caps,
             const std::string& enter) {
  FrameWriter w(caps);
  Figures f;
  f.full = enter.size() + w.frame(s, {}, true).size();
  f.oneCell = w.frame(changed, {}, true).size();
  f.flip = w.frame(changed, {}, false).size();
  return f;
}

// Swaps the red and blue bits to go from the cell's colour order to the ANSI order that curses
// uses: 1 becomes 4, 6 becomes 3.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

Figures ncurses(const CellScreen& s, const CellScreen& changed, const char* term) {
  // Curses writes to a temporary file, so the file position serves as the byte counter.
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* scr = newterm(term, out, in);
  if (scr == nullptr) {
    std::fprintf(stderr, "newterm failed for %s\n", term);
    std::exit(1);
  }
  set_term(scr);
  resizeterm(25, 80);
  // Must come before COLORS is read and pairs are made. Pair numbers start at 1 because curses
  // reserves pair 0: foreground 12 on background 1 is pair 1 + 16 + 12 = 29.
  start_color();
  // One pair per foreground and background (foregrounds 8-15 as bright colours).
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg)
      init_pair(static_cast<short>(1 + bg * 16 + fg),
                static_cast<short>(kAnsi[fg & 7] + (fg >= 8 && COLORS >= 16 ? 8 : 0)),
                static_cast<short>(kAnsi[bg]));
  curs_set(0);
  // Hands curses every cell and leaves it to find the differences. Returns the total file
  // position, so callers subtract the position before the draw.
  auto draw = [&](const CellScreen& m, bool blinkOn) {
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const Cell& cell = m.at(r, c);
        int fg = attrFg(cell.attr), bg = attrBg(cell.attr);
        // The off phase is drawn by painting the glyph in its background colour, not with the
        // terminal's blink attribute.
        if (attrBlink(cell.attr) && !blinkOn) fg = bg;
        wchar_t wc[2] = {static_cast<wchar_t>(cp437::toUnicode(cell.ch)), 0};
        cchar_t cc;
        // With fewer than 16 colours, bold stands in for the bright foregrounds.
        attr_t a = (fg >= 8 && COLORS < 16) ? A_BOLD : A_NORMAL;
        setcchar(&cc, wc, a, static_cast<short>(1 + bg * 16 + fg), nullptr);
        mvwadd_wch(stdscr, r - 1, c - 1, &cc);
      }
    }
    wnoutrefresh(stdscr);
    doupdate();
    std::fflush(out);
    return static_cast<std::size_t>(std::ftell(out));
  };
  Figures f;
  // Starting from zero charges the bytes of newterm and curs_set to the full frame, matching the
  // set-up string counted in ours().
  std::size_t before = 0;
  f.full = draw(s, true) - before;
  before = static_cast<std::size_t>(std::ftell(out));
  f.oneCell = draw(changed, true) - before;
  before = static_cast<std::size_t>(std::ftell(out));
  f.flip = draw(changed, false) - before;
  endwin();
  delscreen(scr);
  std::fclose(out);
  std::fclose(in);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const char* term = argc > 1 ? argv[1] : "xterm-256color";
  setenv("TERM", term, 1);
  // Curses needs the UTF-8 locale in place before it starts, to encode the wide characters.
  setlocale(LC_ALL, "C.UTF-8");
  int status = 0;
  for (int sample = 0; sample < 2; ++sample) {
    CellScreen s = sample == 0 ? sampleScreen() : denseScreen();
    CellScreen changed = s;
    // On the cabinet screen this turns the 2 of "25.00" into a 7 with the same colours; on the
    // dense one the colours change too.
    changed.at(20, 35) = Cell{'7', makeAttr(15, 0)};

    // Our writer, with this terminal's description.
    int err = 0;
    // Repeated for each sample because ncurses() switches the current terminal and then deletes
    // it. Passing &err makes a failure return here instead of ending the program.
    if (setupterm(term, STDOUT_FILENO, &err) != 0) {
      std::fprintf(stderr, "no terminfo for %s\n", term);
      return 1;
    }
    TerminalCaps caps;
    int colours = tigetnum(const_cast<char*>("colors"));
    caps.colours = colours < 0 ? 0 : colours;
    caps.backColourErase = tigetflag(const_cast<char*>("bce")) > 0;
    std::string enter;
    for (const char* cap : {"smcup", "civis", "rmam"}) {
      char* v = tigetstr(const_cast<char*>(cap));
      // tigetstr gives null for an absent capability and -1 for a name that is not a string
      // capability; neither may be appended.
      if (v != nullptr && v != reinterpret_cast<char*>(-1)) enter += v;
    }
    Figures a = ours(s, changed, caps, enter);
    caps.synchronized = true;
    Figures sync = ours(s, changed, caps, enter);
    Figures b = ncurses(s, changed, term);

    std::printf("TERM=%s, %d colours, bce %s; %s screen: %d blinking cells of 2000\n", term,
                caps.colours, caps.backColourErase ? "yes" : "no",
                sample == 0 ? "cabinet-like" : "dense", blinkingCells(s));
    std::printf("%-34s %10s %10s %10s\n", "", "full", "one cell", "blink flip");
    std::printf("%-34s %10zu %10zu %10zu\n", "reelix writer (with set-up)", a.full, a.oneCell,
                a.flip);
    std::printf("%-34s %10zu %10zu %10zu\n", "reelix writer, synchronized output", sync.full,
                sync.oneCell, sync.flip);
    std::printf("%-34s %10zu %10zu %10zu\n", "ncursesw 6.4 (with set-up)", b.full, b.oneCell,
                b.flip);
    // Only the full and one-cell figures of the plain writer decide the exit status. Ties pass,
    // and one loss in either sample is kept.
    if (a.full > b.full || a.oneCell > b.oneCell) status = 1;
  }
  return status;
}
