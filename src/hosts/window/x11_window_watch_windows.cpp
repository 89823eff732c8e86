// SPDX-License-Identifier: GPL-2.0-or-later
// Windows has no X11 windows to watch: its own video driver reports a window
// closed or destroyed as SDL's quit and close events.
#include "hosts/window/x11_window_watch.h"

namespace reelix {

void watchX11Window(SDL_Window*) {}
bool x11WindowDestroyed() {
  return false;
}
void unwatchX11Window() {}

}  // namespace reelix
