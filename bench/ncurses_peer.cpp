// The peer the game's terminal figures are measured against: a plain ncursesw
// program, as a careful curses programmer would write it.
//
//   ncurses_peer blink          draws a screen, then blinks one cell twice a
//                               second in getch's timeout until "q" comes
//   ncurses_peer replay FILE    draws each screen of FILE (written by bench.py
//                               from the game's own frames) with one refresh
//                               each; it pauses 300 ms after the first and
//                               after the last, so that the set-up and the
//                               ending can be told from the rest
//
// FILE: one screen after another, 25 lines of 80 cells each, a cell as seven
// hex digits: the code point (4), the foreground (1, ANSI 0-15), the
// background (1, ANSI 0-7), blinking (1).
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void start() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  curs_set(0);
  leaveok(stdscr, TRUE);
  start_color();
  for (int fg = 0; fg < 16; ++fg)
    for (int bg = 0; bg < 8; ++bg) init_pair(static_cast<short>(1 + fg * 8 + bg), fg, bg);
}

int blink() {
  start();
  // A first screen about as full as the game's door.
  for (int row = 2; row < 22; row += 2) {
    attron(COLOR_PAIR(1 + (row % 7 + 8) * 8));
    mvaddstr(row, 4, "The peer program: a screen of text drawn once, then one cell blinks");
    attroff(COLOR_PAIR(1 + (row % 7 + 8) * 8));
  }
  mvaddstr(23, 4, "or press M for more information");
  refresh();
  timeout(250);
  bool on = true;
  for (;;) {
    int c = getch();
    if (c == 'q') break;
    if (c == ERR) {
      on = !on;
      mvaddch(1, 1, on ? '*' : ' ');
      refresh();
    }
  }
  endwin();
  return 0;
}

int hex(char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

int replay(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "ncurses_peer: cannot read %s\n", path);
    return 2;
  }
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(in, line))
    if (line.size() >= 80 * 7) rows.push_back(line);
  start();
  for (std::size_t f = 0; f + 25 <= rows.size(); f += 25) {
    for (int r = 0; r < 25; ++r) {
      const std::string& row = rows[f + static_cast<std::size_t>(r)];
      for (int c = 0; c < 80; ++c) {
        const char* p = row.data() + c * 7;
        wchar_t wch[2] = {
            static_cast<wchar_t>(hex(p[0]) << 12 | hex(p[1]) << 8 | hex(p[2]) << 4 | hex(p[3])), 0};
        int fg = hex(p[4]), bg = hex(p[5]) & 7;
        cchar_t cc;
        setcchar(&cc, wch, p[6] == '1' ? A_BLINK : A_NORMAL, static_cast<short>(1 + fg * 8 + bg),
                 nullptr);
        mvadd_wch(r, c, &cc);
      }
    }
    refresh();
    if (f == 0) usleep(300'000);
  }
  usleep(300'000);  // and before the ending
  endwin();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "blink") == 0) return blink();
  if (argc >= 3 && std::strcmp(argv[1], "replay") == 0) return replay(argv[2]);
  std::fprintf(stderr, "usage: ncurses_peer blink | replay FILE\n");
  return 2;
}
