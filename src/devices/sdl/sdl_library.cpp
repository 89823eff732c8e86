#include "devices/sdl/sdl_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <mutex>

namespace reelix {

namespace {

std::once_flag loaded;
SdlLibrary library;
bool usable = false;
std::string error;

void load() {
  // The library stays loaded until the process ends: SDL's threads and the
  // sound libraries it brings are not made to be unloaded.
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : "libSDL2-2.0.so.0 cannot be loaded";
    return;
  }
#define REELIX_SDL_LOOKUP(name)                                                         \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "SDL_" #name)); \
  if (!library.name) {                                                                  \
    error = "libSDL2 has no SDL_" #name;                                                \
    return;                                                                             \
  }
  REELIX_SDL_FUNCTIONS(REELIX_SDL_LOOKUP)
#undef REELIX_SDL_LOOKUP
  // Without this, SDL turns Ctrl-C into an event and the program does not end.
  library.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL's log lines would land on the game's screen.
  library.LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
  usable = true;
}

}  // namespace

const SdlLibrary* sdlLibrary() {
  std::call_once(loaded, load);
  return usable ? &library : nullptr;
}

std::string sdlLibraryError() {
  sdlLibrary();
  return error;
}

QuietStderr::QuietStderr() {
  saved_ = ::dup(STDERR_FILENO);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  if (null >= 0) ::close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ >= 0) {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
}

}  // namespace reelix
