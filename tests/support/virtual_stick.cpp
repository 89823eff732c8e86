// A joystick for a program that has none, for tests and benchmarks: preloaded
// (LD_PRELOAD) into a program that uses SDL2, it loads the same libSDL2 the
// program will load, attaches one of SDL's virtual devices and moves it on
// commands read from a FIFO. The program then finds the device through SDL's
// joystick API like any other.
//
//   VIRTUAL_STICK_FIFO   the FIFO the commands come from (made if missing)
//   VIRTUAL_STICK_KIND   "pad" (default): a game controller with SDL's own
//                        mapping; "stick": a plain two-axis, two-button
//                        joystick SDL has no mapping for
//
// Commands, one a line:
//   axis N VALUE     axis N (0 is left-right, 1 forward-back) to VALUE,
//                    -32768 (forward) to 32767 (back)
//   button N 0|1     button N (0 is a pad's A, 1 its B) up or down
// A device reports one change each time the program updates SDL's joysticks
// (SDL_PumpEvents): commands wait their turn, as a device's reports queue up
// in the kernel until the program reads them, so a quick stroke sent as two
// lines is seen whole. Nothing here is part of the game.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct Sdl {
  decltype(&SDL_SetHint) SetHint;
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_JoystickAttachVirtualEx) JoystickAttachVirtualEx;
  decltype(&SDL_JoystickOpen) JoystickOpen;
  decltype(&SDL_JoystickSetVirtualAxis) JoystickSetVirtualAxis;
  decltype(&SDL_JoystickSetVirtualButton) JoystickSetVirtualButton;
  decltype(&SDL_GetError) GetError;
} sdl;

struct Command {
  bool axis = true;
  int index = 0;
  int value = 0;
};

std::mutex queueMutex;
std::deque<Command> queue;
SDL_Joystick* device = nullptr;

void complain(const char* what) {
  std::fprintf(stderr, "virtual_stick: %s\n", what);
}

// SDL calls this at each update of the device, before it reports the state.
void SDLCALL update(void*) {
  Command c;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    if (queue.empty()) return;
    c = queue.front();
    queue.pop_front();
  }
  if (c.axis) {
    sdl.JoystickSetVirtualAxis(device, c.index, static_cast<Sint16>(c.value));
  } else {
    sdl.JoystickSetVirtualButton(device, c.index, static_cast<Uint8>(c.value != 0));
  }
}

bool parse(const std::string& line, Command& c) {
  char word[16] = {};
  int index = 0, value = 0;
  if (std::sscanf(line.c_str(), "%15s %d %d", word, &index, &value) != 3) return false;
  if (std::strcmp(word, "axis") == 0) {
    c = {true, index, value < -32768 ? -32768 : value > 32767 ? 32767 : value};
    return true;
  }
  if (std::strcmp(word, "button") == 0) {
    c = {false, index, value};
    return true;
  }
  return false;
}

void readCommands(int fd) {
  std::string pending;
  char buf[256];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      Command c;
      if (parse(pending.substr(0, end), c)) {
        std::lock_guard<std::mutex> lock(queueMutex);
        queue.push_back(c);
      } else {
        complain(("not a command: " + pending.substr(0, end)).c_str());
      }
      pending.erase(0, end + 1);
    }
  }
}

template <typename F>
bool lookUp(void* handle, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(handle, name));
  if (!f) complain((std::string("libSDL2 has no ") + name).c_str());
  return f != nullptr;
}

__attribute__((constructor)) void attachVirtualStick() {
  const char* fifo = std::getenv("VIRTUAL_STICK_FIFO");
  if (!fifo || !*fifo) {
    complain("VIRTUAL_STICK_FIFO is not set; no stick attached");
    return;
  }
  void* h = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    complain(dlerror());
    return;
  }
  if (!lookUp(h, sdl.SetHint, "SDL_SetHint") ||
      !lookUp(h, sdl.InitSubSystem, "SDL_InitSubSystem") ||
      !lookUp(h, sdl.JoystickAttachVirtualEx, "SDL_JoystickAttachVirtualEx") ||
      !lookUp(h, sdl.JoystickOpen, "SDL_JoystickOpen") ||
      !lookUp(h, sdl.JoystickSetVirtualAxis, "SDL_JoystickSetVirtualAxis") ||
      !lookUp(h, sdl.JoystickSetVirtualButton, "SDL_JoystickSetVirtualButton") ||
      !lookUp(h, sdl.GetError, "SDL_GetError"))
    return;
  // Ctrl-C and SIGTERM stay the program's.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl.InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    complain(sdl.GetError());
    return;
  }
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  const char* kind = std::getenv("VIRTUAL_STICK_KIND");
  if (kind && std::strcmp(kind, "stick") == 0) {
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 2;
    desc.nbuttons = 2;
    desc.vendor_id = 0x1234;
    desc.product_id = 0x5678;
    desc.name = "virtual stick";
  } else {
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
  }
  desc.Update = update;
  int index = sdl.JoystickAttachVirtualEx(&desc);
  if (index < 0 || !(device = sdl.JoystickOpen(index))) {
    complain(sdl.GetError());
    return;
  }
  if (::mkfifo(fifo, 0600) != 0 && errno != EEXIST) {
    complain(std::strerror(errno));
    return;
  }
  // Read and write: the FIFO stays open between one writer and the next.
  int fd = ::open(fifo, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    complain(std::strerror(errno));
    return;
  }
  // The program's signals are not for this thread: it starts with them blocked.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread(readCommands, fd).detach();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace
