/* The window peer: a plain SDL2 program in C, software-rendered as SDL's own
 * examples do it without a GPU (SDL_FRAMEBUFFER_ACCELERATION=0, drawing into the
 * window surface, no renderer and so no llvmpipe), in a window of W x H pixels
 * (720x540 unless given): it fills the window once with 80 x 25 cells of 9 x 16
 * pixels scaled to it, says "shown" on standard output once that picture is on
 * the screen, then inverts one cell every four timer ticks (the game's blink
 * phase, on a fixed grid of the steady clock) in SDL_WaitEventTimeout, until
 * the window is closed or a signal ends it.
 *
 *   window_peer [W H] */
#include <SDL.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static const double kPhaseNs = 4 * 65536.0 / 1193180.0 * 1e9;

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

int main(int argc, char** argv) {
  int w = argc >= 3 ? atoi(argv[1]) : 720, h = argc >= 3 ? atoi(argv[2]) : 540;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "window_peer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* win =
      SDL_CreateWindow("Reelix peer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
  SDL_Surface* s = win ? SDL_GetWindowSurface(win) : NULL;
  if (!s) {
    fprintf(stderr, "window_peer: %s\n", SDL_GetError());
    return 1;
  }
  /* A blue screen with rows of light cells, about as full as the game's door. */
  SDL_FillRect(s, NULL, SDL_MapRGB(s->format, 0, 0, 0xAA));
  Uint32 ink = SDL_MapRGB(s->format, 0xAA, 0xAA, 0xAA);
  for (int row = 2; row < 22; row += 2)
    for (int col = 4; col < 72; col += (col % 7 == 3) ? 2 : 1) {
      SDL_Rect r = cell(w, h, row, col);
      r.y += r.h / 4;
      r.h /= 2;
      SDL_FillRect(s, &r, ink);
    }
  SDL_UpdateWindowSurface(win);
  printf("shown\n");
  fflush(stdout);
  double next = monotonic_ns() + kPhaseNs;
  int on = 0;
  for (;;) {
    double left = next - monotonic_ns();
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, left > 0 ? (int)ceil(left / 1e6) : 0)) {
      if (e.type == SDL_QUIT) break;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
        SDL_UpdateWindowSurface(win);
    }
    if (monotonic_ns() >= next) {
      on = !on;
      SDL_Rect r = cell(w, h, 1, 1);
      SDL_FillRect(s, &r, on ? ink : SDL_MapRGB(s->format, 0, 0, 0xAA));
      SDL_UpdateWindowSurfaceRects(win, &r, 1);
      next += kPhaseNs;
    }
  }
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
