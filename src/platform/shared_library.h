// Libraries loaded at run time (SDL, the speech facility's, the sound and
// display libraries SDL brings): by dlopen on POSIX, LoadLibrary on Windows.
// A library, once loaded, stays loaded until the process ends. The build
// chooses the system's implementation (shared_library_posix.cpp or
// shared_library_windows.cpp).
#pragma once

#include <string>

namespace reelix::platform {

// Loads the library, or returns null with the reason in `error`.
void* loadLibrary(const std::string& name, std::string& error);
// The library when the process has it loaded already, else null.
void* loadedLibrary(const std::string& name);
// A function of a loaded library, or null.
void* librarySymbol(void* library, const char* name);

// SDL2's file name on this system.
const char* sdlLibraryName();

// Standard error sent nowhere while it lives: some libraries print there
// by themselves while they start up, and that is the player's screen.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace reelix::platform
