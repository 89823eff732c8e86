// The SDL devices: the speaker and the joysticks, with SDL2 loaded at run time.
// The real speaker and joystick, on SDL2. Nothing of SDL is started before the
// game's first screen: SDL is loaded when loadSoon is called, on a thread of its
// own, when sound is wanted; the audio device is opened at the first tone (and
// closed again after a silence), and the joystick is started when the game
// first reads the stick. Print the notes (if any) on standard error once the
// terminal has been given back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "console/host.h"

namespace reelix {

struct SdlDevices {
  SdlDevices() = default;
  SdlDevices(SdlDevices&&) = default;
  SdlDevices& operator=(SdlDevices&&) = delete;
  ~SdlDevices();

  std::unique_ptr<Speaker> speaker;    // never null; silent when there is no sound
  std::unique_ptr<Joystick> joystick;  // never null; answers nothing without SDL
  // One plain line for the player, empty when all is well: "no sound (why)"
  // when sound was asked for and there was no audio device for a tone, and
  // why there is no joystick. Never shown on the game's screen.
  std::string notes() const;
  // Takes the joystick's events from SDL's queue, for a window host that
  // reads the rest (nothing until the joystick has been started).
  std::function<void()> takeDeviceEvents;

  // Starts loading SDL beside the game when sound is wanted, once, so that the
  // first tone finds it loaded (it takes some 7 ms, and a tone must sound
  // within 30); a tone that comes first loads it itself.
  void loadSoon();

  bool soundWanted = false;  // REELIX_AUDIO is not none and the volume not 0
  std::thread loader;        // loads SDL
  bool soundAsked = false;   // REELIX_AUDIO=on, or a REELIX_VOLUME given
};

// Settings from the environment: REELIX_AUDIO=none plays without sound, and
// REELIX_AUDIO=on asks for it (so that its absence is said); REELIX_VOLUME
// from 0 to 100 sets the loudness (numbers beyond are taken as the nearest
// end). A value that is not understood leaves the default (the program's
// start reports it). SDL's own variables
// (SDL_AUDIODRIVER, SDL_GAMECONTROLLERCONFIG, ...) are honoured as SDL does.
// The clock is the game's; tones are placed against it.
SdlDevices openSdlDevices(Clock& clock);

enum class AudioSetting { Default, On, None };

// The REELIX_AUDIO value: unset or empty, the default; "on" or "none"; any
// other value gives the default.
AudioSetting audioFrom(const char* value);

// The loudness for a REELIX_VOLUME value (null or empty: the default); a
// number beyond 0 to 100 gives the nearer end, anything else the default.
int volumeFrom(const char* value);

}  // namespace reelix
