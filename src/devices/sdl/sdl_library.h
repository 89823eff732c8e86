// SDL2, loaded at run time on first use. Debian's libSDL2 brings some fifty
// libraries with it (X11, Wayland, PulseAudio, D-Bus, ...); a game that plays
// without sound or joystick never maps them, and one that does loads them
// beside its first screen instead of before it.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/shared_library.h"

namespace reelix {

#define REELIX_SDL_FUNCTIONS(X)  \
  X(SetHint)                     \
  X(GetError)                    \
  X(LogSetOutputFunction)        \
  X(InitSubSystem)               \
  X(QuitSubSystem)               \
  X(OpenAudioDevice)             \
  X(PauseAudioDevice)            \
  X(CloseAudioDevice)            \
  X(PumpEvents)                  \
  X(WasInit)                     \
  X(PeepEvents)                  \
  X(NumJoysticks)                \
  X(IsGameController)            \
  X(GameControllerOpen)          \
  X(GameControllerClose)         \
  X(GameControllerGetJoystick)   \
  X(GameControllerGetAxis)       \
  X(GameControllerGetButton)     \
  X(JoystickOpen)                \
  X(JoystickClose)               \
  X(JoystickGetAttached)         \
  X(JoystickGetAxis)             \
  X(JoystickGetButton)           \
  X(JoystickGetDeviceInstanceID) \
  X(JoystickInstanceID)          \
  X(JoystickNumAxes)             \
  X(ConvertPixels)               \
  X(CreateWindow)                \
  X(DestroyWindow)               \
  X(EventState)                  \
  X(FlushEvents)                 \
  X(GetDisplayUsableBounds)      \
  X(GetWindowFlags)              \
  X(GetWindowSurface)            \
  X(LockSurface)                 \
  X(PushEvent)                   \
  X(SetWindowFullscreen)         \
  X(SetWindowMinimumSize)        \
  X(StartTextInput)              \
  X(StopTextInput)               \
  X(UnlockSurface)               \
  X(UpdateWindowSurfaceRects)    \
  X(WaitEventTimeout)            \
  X(GetCurrentVideoDriver)       \
  X(JoystickNumButtons)          \
  X(JoystickEventState)          \
  X(CreateRGBSurfaceFrom)        \
  X(SetWindowIcon)               \
  X(FreeSurface)

// The SDL functions the speaker, the joystick and the window use, by their names without
// the SDL_ prefix.
struct SdlLibrary {
#define REELIX_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  REELIX_SDL_FUNCTIONS(REELIX_SDL_MEMBER)
#undef REELIX_SDL_MEMBER
};

// Loads libSDL2 the first time it is asked for (callers on other threads wait
// for that one load), sets it up quietly (no signal handlers, no log lines on
// the terminal) and returns it; null when it cannot be loaded, with the reason
// in sdlLibraryError().
const SdlLibrary* sdlLibrary();
std::string sdlLibraryError();

// Standard error kept quiet while SDL and the sound libraries start up.
using platform::QuietStderr;

}  // namespace reelix
