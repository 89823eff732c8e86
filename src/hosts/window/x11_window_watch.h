// SPDX-License-Identifier: GPL-2.0-or-later
// The window destroyed under the game by another X client (a window manager's
// kill, `xdotool windowclose`). Xlib reports every later request on it as an
// error, and its own handler ends the process (status 1) with a line on
// standard error. While watched, errors about the game's window are taken as
// its end instead, and the host ends the game as it does for a closed window.
#pragma once

#include <SDL.h>

namespace reelix {

// Starts watching the window (of SDL's X11 driver; nothing for another one).
void watchX11Window(SDL_Window* window);
// Whether the window has been destroyed by someone else since it was watched.
bool x11WindowDestroyed();
// Xlib's own handler again, once the window is gone and SDL's video is shut
// (after a destroyed window SDL's video is left as it is, and so is this).
void unwatchX11Window();

}  // namespace reelix
