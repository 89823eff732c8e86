/* The window peer: a plain SDL2 program in C, software-rendered as SDL's own
 * examples do it without a GPU (SDL_FRAMEBUFFER_ACCELERATION=0, drawing into the
 * window surface, no renderer and so no llvmpipe), in a window of W x H pixels
 * (720x540 unless given): it fills the window once with 80 x 25 cells of 9 x 16
 * pixels scaled to it, says "shown" on standard output once that picture is on
 * the screen, then blinks the 35 lights of the game's marquee at the coin
 * prompt (row 1, columns 18 to 52, a '.' in light red, white and light blue on
 * black) every 16 frames of the VGA's 70 Hz, as the game's window does, on the
 * same grid of the steady clock: each flip writes those cells' pixels into the
 * surface again from the glyph's bitmap at the window's scale and updates
 * their rectangle, in SDL_WaitEventTimeout, until the window is closed or a
 * signal ends it. With "still" it does not blink (the door's picture, which
 * has nothing blinking, for the first picture's runs).
 *
 *   window_peer [W H [still]] */
#include <SDL.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* 16 frames of 900 x 449 dot periods at 28.322 MHz. */
static const double kPhaseNs = 16 * 900.0 * 449.0 / 28.322e6 * 1e9;

/* The font's '.', 8 x 16, top row first, the leftmost pixel in the top bit. */
static const unsigned char kDot[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x18, 0x18, 0, 0, 0, 0};

static double monotonic_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e9 + ts.tv_nsec;
}

static SDL_Rect cell(int w, int h, int row, int col) {
  SDL_Rect r = {col * w / 80, row * h / 25, (col + 1) * w / 80 - col * w / 80,
                (row + 1) * h / 25 - row * h / 25};
  return r;
}

/* One 9 x 16 cell (row and column from 0) drawn from a glyph into the
 * surface's pixels (32 bits each), every window pixel of the cell taking the
 * glyph pixel it falls on. */
static void draw_glyph(SDL_Surface* s, int w, int h, int row, int col, const unsigned char* glyph,
                       Uint32 fg, Uint32 bg) {
  SDL_Rect r = cell(w, h, row, col);
  for (int y = r.y; y < r.y + r.h; ++y) {
    Uint32* out = (Uint32*)((Uint8*)s->pixels + y * s->pitch);
    int gy = y * 400 / h - row * 16;
    unsigned bits = gy >= 0 && gy < 16 ? glyph[gy] : 0;
    for (int x = r.x; x < r.x + r.w; ++x) {
      int gx = x * 720 / w - col * 9;
      out[x] = gx >= 0 && gx < 8 && (bits & (0x80u >> gx)) ? fg : bg;
    }
  }
}

/* The marquee's lights: light red, white, light blue, over and over, drawn
 * on or off; the rectangle they fill. */
static SDL_Rect draw_lights(SDL_Surface* s, int w, int h, int on) {
  const Uint32 lights[3] = {SDL_MapRGB(s->format, 0xFF, 0x55, 0x55),
                            SDL_MapRGB(s->format, 0xFF, 0xFF, 0xFF),
                            SDL_MapRGB(s->format, 0x55, 0x55, 0xFF)};
  const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
  const int first = 17, count = 35;
  SDL_Rect marquee = cell(w, h, 0, first);
  marquee.w = cell(w, h, 0, first + count).x - marquee.x;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  for (int i = 0; i < count; ++i)
    draw_glyph(s, w, h, 0, first + i, kDot, on ? lights[i % 3] : black, black);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return marquee;
}

/* A blue screen with rows of light cells, about as full as the game's door,
 * and the marquee. */
static void draw_screen(SDL_Surface* s, int w, int h, int on) {
  Uint32 blue = SDL_MapRGB(s->format, 0, 0, 0xAA);
  SDL_FillRect(s, NULL, blue);
  Uint32 ink = SDL_MapRGB(s->format, 0xAA, 0xAA, 0xAA);
  for (int row = 2; row < 22; row += 2)
    for (int col = 4; col < 72; col += (col % 7 == 3) ? 2 : 1) {
      SDL_Rect r = cell(w, h, row, col);
      r.y += r.h / 4;
      r.h /= 2;
      SDL_FillRect(s, &r, ink);
    }
  draw_lights(s, w, h, on);
}

/* Flips the lights on a fixed grid of the steady clock (unless still) until
 * the window is closed. */
static void blink(SDL_Window* win, SDL_Surface* s, int w, int h, int still) {
  double next = (floor(monotonic_ns() / kPhaseNs) + 1) * kPhaseNs;
  int on = 1;
  for (;;) {
    double left = next - monotonic_ns();
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, left > 0 ? (int)ceil(left / 1e6) : 0)) {
      if (e.type == SDL_QUIT) return;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
        SDL_UpdateWindowSurface(win);
    }
    if (still) {
      next += kPhaseNs;
    } else if (monotonic_ns() >= next) {
      on = !on;
      SDL_Rect marquee = draw_lights(s, w, h, on);
      SDL_UpdateWindowSurfaceRects(win, &marquee, 1);
      next += kPhaseNs;
    }
  }
}

int main(int argc, char** argv) {
  int w = argc >= 3 ? atoi(argv[1]) : 720, h = argc >= 3 ? atoi(argv[2]) : 540;
  const int still = argc >= 4 && strcmp(argv[3], "still") == 0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "window_peer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* win =
      SDL_CreateWindow("Reelix peer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
  SDL_Surface* s = win ? SDL_GetWindowSurface(win) : NULL;
  if (!s || s->format->BytesPerPixel != 4) {
    fprintf(stderr, "window_peer: %s\n",
            s ? "the window's pixels are not 32 bits" : SDL_GetError());
    return 1;
  }
  draw_screen(s, w, h, 1);
  SDL_UpdateWindowSurface(win);
  printf("shown\n");
  fflush(stdout);
  blink(win, s, w, h, still);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
