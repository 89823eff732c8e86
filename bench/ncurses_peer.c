/* The terminal peer: a plain ncursesw program in C, as a careful curses
 * programmer writes one. "blink" draws a screen about as full as the game's
 * door, then blinks one cell every four timer ticks (4 / 18.2065 s, the game's
 * own blink phase) in getch's timeout until "q" comes; "replay FILE" draws each
 * screen of FILE (the game's recorded frames) with one refresh each, pausing
 * 300 ms after the first and before the ending so that the set-up and the
 * ending can be told from the rest.
 *
 * FILE: one screen after another, 25 lines of 80 cells, a cell as seven hex
 * digits: the code point (4), the foreground (1, ANSI 0-15), the background
 * (1, ANSI 0-7), blinking (1). */
#include <curses.h>
#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const double kPhaseNs = 4 * 65536.0 / 1193180.0 * 1e9;

static double monotonic_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e9 + ts.tv_nsec;
}

static void start(void) {
  setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  curs_set(0);
  leaveok(stdscr, TRUE);
  start_color();
  for (int fg = 0; fg < 16; ++fg)
    for (int bg = 0; bg < 8; ++bg) init_pair((short)(1 + fg * 8 + bg), (short)fg, (short)bg);
}

static int blink(void) {
  start();
  for (int row = 2; row < 22; row += 2) {
    attron(COLOR_PAIR(1 + (row % 7 + 8) * 8));
    mvaddstr(row, 4, "The peer program: a screen of text drawn once, then one cell blinks");
    attroff(COLOR_PAIR(1 + (row % 7 + 8) * 8));
  }
  mvaddstr(23, 4, "or press M for more information");
  refresh();
  /* Flips on a fixed grid of the steady clock, so that the phase never drifts. */
  double next = monotonic_ns() + kPhaseNs;
  int on = 1;
  for (;;) {
    double left = next - monotonic_ns();
    timeout(left > 0 ? (int)ceil(left / 1e6) : 0);
    int c = getch();
    if (c == 'q') break;
    if (monotonic_ns() >= next) {
      on = !on;
      mvaddch(1, 1, on ? '*' : ' ');
      refresh();
      next += kPhaseNs;
    }
  }
  endwin();
  return 0;
}

static int hex(char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

static int replay(const char* path) {
  FILE* in = fopen(path, "r");
  if (!in) {
    fprintf(stderr, "ncurses_peer: cannot read %s\n", path);
    return 2;
  }
  char** rows = NULL;
  size_t n = 0, cap = 0;
  char* line = NULL;
  size_t len = 0;
  while (getline(&line, &len, in) >= 80 * 7) {
    if (n == cap) rows = realloc(rows, (cap = cap ? 2 * cap : 256) * sizeof *rows);
    rows[n++] = strdup(line);
  }
  free(line);
  fclose(in);
  start();
  for (size_t f = 0; f + 25 <= n; f += 25) {
    for (int r = 0; r < 25; ++r) {
      const char* row = rows[f + (size_t)r];
      for (int c = 0; c < 80; ++c) {
        const char* p = row + c * 7;
        wchar_t wch[2] = {(wchar_t)(hex(p[0]) << 12 | hex(p[1]) << 8 | hex(p[2]) << 4 | hex(p[3])),
                          0};
        cchar_t cc;
        setcchar(&cc, wch, p[6] == '1' ? A_BLINK : A_NORMAL,
                 (short)(1 + hex(p[4]) * 8 + (hex(p[5]) & 7)), NULL);
        mvadd_wch(r, c, &cc);
      }
    }
    refresh();
    if (f == 0) usleep(300000);
  }
  usleep(300000);
  endwin();
  for (size_t i = 0; i < n; ++i) free(rows[i]);
  free(rows);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "blink") == 0) return blink();
  if (argc >= 3 && strcmp(argv[1], "replay") == 0) return replay(argv[2]);
  fprintf(stderr, "usage: ncurses_peer blink | replay FILE\n");
  return 2;
}
