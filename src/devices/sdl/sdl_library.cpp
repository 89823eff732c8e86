#include "devices/sdl/sdl_library.h"

#include <mutex>

#include "platform/shared_library.h"

namespace reelix {

namespace {

std::once_flag loaded;
SdlLibrary library;
bool usable = false;
std::string error;

void load() {
  // The library stays loaded until the process ends: SDL's threads and the
  // sound libraries it brings are not made to be unloaded.
  void* handle = platform::loadLibrary(platform::sdlLibraryName(), error);
  if (!handle) return;
#define REELIX_SDL_LOOKUP(name)                                                                \
  library.name =                                                                               \
      reinterpret_cast<decltype(library.name)>(platform::librarySymbol(handle, "SDL_" #name)); \
  if (!library.name) {                                                                         \
    error = "libSDL2 has no SDL_" #name;                                                       \
    return;                                                                                    \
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

}  // namespace reelix
