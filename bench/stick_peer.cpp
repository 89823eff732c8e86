// The peer of the game at the joystick pull prompt: SDL's own event pump and
// nothing else. It opens the first joystick SDL finds (in the bench, the
// virtual one of tests/support/virtual_stick.cpp) and, on every timer tick
// (18.2065 a second), pumps SDL's events, takes them and reads the stick's
// vertical axis, as a game that looks at the stick once a tick must.
//
//   stick_peer     prints "ready" once the stick is open, then runs until killed
#include <SDL.h>
#include <time.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr double kTickNs = 1e9 * 65536.0 / 1193180.0;
// The last reading, kept where the compiler cannot drop the read.
volatile int lastReading = 0;

std::int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

int main() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "stick_peer: %s\n", SDL_GetError());
    return 1;
  }
  if (SDL_NumJoysticks() < 1) {
    std::fprintf(stderr, "stick_peer: no joystick\n");
    return 1;
  }
  SDL_GameController* pad = SDL_IsGameController(0) ? SDL_GameControllerOpen(0) : nullptr;
  SDL_Joystick* stick = pad ? SDL_GameControllerGetJoystick(pad) : SDL_JoystickOpen(0);
  if (!stick) {
    std::fprintf(stderr, "stick_peer: %s\n", SDL_GetError());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  const std::int64_t start = monotonicNs();
  for (std::int64_t tick = 1;; ++tick) {
    std::int64_t due = start + static_cast<std::int64_t>(tick * kTickNs);
    timespec ts{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    }
    lastReading = pad ? SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)
                      : SDL_JoystickGetAxis(stick, 1);
  }
}
