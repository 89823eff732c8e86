/* The joystick peer: a plain SDL2 program in C, SDL's own event pump and
 * nothing else. It opens the first joystick SDL finds (in the bench, the
 * virtual one of tests/support/virtual_stick.cpp), says "ready" on standard
 * output, and on every timer tick (18.2065 a second) pumps SDL's events, takes
 * them and reads the stick's vertical axis, as a game that looks at the stick
 * once a tick must, until it is killed. */
#include <SDL.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

static const double kTickNs = 1e9 * 65536.0 / 1193180.0;
/* The last reading, kept where the compiler cannot drop the read. */
static volatile int lastReading = 0;

static int64_t monotonic_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

int main(void) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
    fprintf(stderr, "stick_peer: %s\n", SDL_GetError());
    return 1;
  }
  if (SDL_NumJoysticks() < 1) {
    fprintf(stderr, "stick_peer: no joystick\n");
    return 1;
  }
  SDL_GameController* pad = SDL_IsGameController(0) ? SDL_GameControllerOpen(0) : NULL;
  SDL_Joystick* stick = pad ? SDL_GameControllerGetJoystick(pad) : SDL_JoystickOpen(0);
  if (!stick) {
    fprintf(stderr, "stick_peer: %s\n", SDL_GetError());
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  const int64_t start = monotonic_ns();
  for (int64_t tick = 1;; ++tick) {
    int64_t due = start + (int64_t)(tick * kTickNs);
    struct timespec ts = {(time_t)(due / 1000000000), (long)(due % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, NULL) != 0) {
    }
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    }
    lastReading = pad ? SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)
                      : SDL_JoystickGetAxis(stick, 1);
  }
}
