// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/x11_window_watch.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace reelix {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;
ErrorHandler previousHandler = nullptr;
Window watched = 0;
bool destroyed = false;

// Errors about a window or drawable that is gone: the game's window, and,
// once that is gone, whatever SDL still does with what hung on it.
int onError(Display* from, XErrorEvent* error) {
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (gone && (error->resourceid == watched || destroyed)) {
    destroyed = true;
    return 0;
  }
  return previousHandler ? previousHandler(from, error) : 0;
}

}  // namespace

void watchX11Window(SDL_Window* window) {
  destroyed = false;
  // SDL and Xlib are loaded already (SDL's X11 driver loaded Xlib).
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  auto windowInfo =
      sdl ? reinterpret_cast<decltype(&SDL_GetWindowWMInfo)>(dlsym(sdl, "SDL_GetWindowWMInfo"))
          : nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!windowInfo || !windowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return;
  setErrorHandler = reinterpret_cast<decltype(setErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
  if (!setErrorHandler) return;
  watched = info.info.x11.window;
  previousHandler = setErrorHandler(onError);
}

bool x11WindowDestroyed() {
  return destroyed;
}

void unwatchX11Window() {
  if (setErrorHandler) setErrorHandler(previousHandler);
  setErrorHandler = nullptr;
  previousHandler = nullptr;
  watched = 0;
}

}  // namespace reelix
