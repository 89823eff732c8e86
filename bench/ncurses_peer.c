/* The terminal peer: a plain ncursesw program in C, as a careful curses
 * programmer writes one. "blink" draws a screen about as full as the game's
 * door, then blinks the 35 lights of the game's marquee at the coin prompt
 * (row 1, columns 18 to 52, a '.' in light red, white and light blue, drawn
 * and blanked) every four timer ticks (4 / 18.2065 s, the game's own blink
 * phase) in getch's timeout until "q" comes. "blink coin-tones" does the same
 * and, at its first other key, loads SDL (dlopen, as the game loads it at its
 * first key) and plays the game's coin tones through SDL's sound as the game
 * opens it (48 kHz mono, 192-frame buffers, a callback rendering square
 * waves), then closes the device and gives the audio subsystem back after a
 * second without a tone, as the game does. "replay FILE" draws each
 * screen of FILE (the game's recorded frames) with one refresh each, pausing
 * 300 ms after the first and before the ending so that the set-up and the
 * ending can be told from the rest.
 *
 * FILE: one screen after another, 25 lines of 80 cells, a cell as seven hex
 * digits: the code point (4), the foreground (1, ANSI 0-15), the background
 * (1, ANSI 0-7), blinking (1). */
#include <curses.h>
#ifdef PEER_SDL
#include <SDL.h>
#include <dlfcn.h>
#endif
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

#ifdef PEER_SDL
/* The coin's tones: three clinks a tick apart, each 1250 Hz then 1000 Hz for
 * 0.12 tick. */
static const double kTickS = 65536.0 / 1193180.0;
static struct {
  long long start, end; /* frames */
  double hz;
} tones[6];
static long long played; /* frames rendered */

static void render(void* user, Uint8* stream, int len) {
  (void)user;
  Sint16* out = (Sint16*)stream;
  for (int i = 0; i < len / 2; ++i, ++played) {
    Sint16 v = 0;
    for (int t = 0; t < 6; ++t)
      if (played >= tones[t].start && played < tones[t].end) {
        double periods = (double)(played - tones[t].start) * tones[t].hz / 48000.0;
        v = periods - floor(periods) < 0.5 ? 8000 : 0;
      }
    out[i] = v;
  }
}

/* SDL's functions, looked up in the library loaded at the first key. */
static struct {
  int (*InitSubSystem)(Uint32);
  void (*QuitSubSystem)(Uint32);
  SDL_AudioDeviceID (*OpenAudioDevice)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
  void (*PauseAudioDevice)(SDL_AudioDeviceID, int);
  void (*CloseAudioDevice)(SDL_AudioDeviceID);
} sdl;

/* Loads SDL, opens its sound and starts the coin's tones; the device, or 0. */
static SDL_AudioDeviceID coin_tones(void) {
  void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return 0;
  *(void**)&sdl.InitSubSystem = dlsym(lib, "SDL_InitSubSystem");
  *(void**)&sdl.QuitSubSystem = dlsym(lib, "SDL_QuitSubSystem");
  *(void**)&sdl.OpenAudioDevice = dlsym(lib, "SDL_OpenAudioDevice");
  *(void**)&sdl.PauseAudioDevice = dlsym(lib, "SDL_PauseAudioDevice");
  *(void**)&sdl.CloseAudioDevice = dlsym(lib, "SDL_CloseAudioDevice");
  if (!sdl.InitSubSystem || sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec want = {0}, have;
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 192;
  want.callback = render;
  SDL_AudioDeviceID dev = sdl.OpenAudioDevice(NULL, 0, &want, &have, 0);
  if (!dev) {
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  const double lead = 576; /* frames: the game's 12 ms */
  for (int clink = 0; clink < 3; ++clink)
    for (int half = 0; half < 2; ++half) {
      int t = clink * 2 + half;
      double start = lead + (clink * kTickS + half * 0.12 * kTickS) * 48000.0;
      tones[t].start = (long long)start;
      tones[t].end = (long long)(start + 0.12 * kTickS * 48000.0);
      tones[t].hz = half ? 1000 : 1250;
    }
  sdl.PauseAudioDevice(dev, 0);
  return dev;
}
#endif

/* The 35 lights, each a '.' in its colour when on, a blank when off. */
static void lights(int on) {
  static const short kColours[3] = {9, 15, 12}; /* ANSI light red, white, light blue */
  for (int i = 0; i < 35; ++i) {
    short pair = (short)(1 + kColours[i % 3] * 8);
    attron(COLOR_PAIR(pair));
    mvaddch(0, 17 + i, on ? '.' : ' ');
    attroff(COLOR_PAIR(pair));
  }
}

static int blink(int sound) {
  start();
  for (int row = 2; row < 22; row += 2) {
    attron(COLOR_PAIR(1 + (row % 7 + 8) * 8));
    mvaddstr(row, 4, "The peer program: a screen of text drawn once, then 35 cells blink");
    attroff(COLOR_PAIR(1 + (row % 7 + 8) * 8));
  }
  mvaddstr(23, 4, "or press M for more information");
  lights(1);
  refresh();
  /* Flips on a fixed grid of the steady clock, so that the phase never drifts. */
  double next = monotonic_ns() + kPhaseNs;
  int on = 1;
#ifdef PEER_SDL
  SDL_AudioDeviceID dev = 0;
  int keyed = 0;
  double close_at = 0;
#else
  (void)sound;
#endif
  for (;;) {
    double due = next;
#ifdef PEER_SDL
    if (dev && close_at < due) due = close_at;
#endif
    double left = due - monotonic_ns();
    timeout(left > 0 ? (int)ceil(left / 1e6) : 0);
    int c = getch();
    if (c == 'q') break;
#ifdef PEER_SDL
    if (c != ERR && sound && !keyed) {
      keyed = 1;
      dev = coin_tones();
      /* A second after the last tone's end. */
      close_at = monotonic_ns() + (3 * kTickS + 1.0) * 1e9;
    }
    if (dev && monotonic_ns() >= close_at) {
      sdl.CloseAudioDevice(dev);
      sdl.QuitSubSystem(SDL_INIT_AUDIO);
      dev = 0;
    }
#endif
    if (monotonic_ns() >= next) {
      on = !on;
      lights(on);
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
  if (argc >= 2 && strcmp(argv[1], "blink") == 0)
    return blink(argc >= 3 && strcmp(argv[2], "coin-tones") == 0);
  if (argc >= 3 && strcmp(argv[1], "replay") == 0) return replay(argv[2]);
  fprintf(stderr, "usage: ncurses_peer blink [coin-tones] | replay FILE\n");
  return 2;
}
