/*
 * Settles which speaker and joystick a run uses and returns a device for both: where silence is
 * asked for or opening fails, one that does nothing takes the place. Standard error stays muted
 * from before the first SDL call here until the function returns, so failures are gathered in
 * notes, joined by semicolons, for the caller to show. The volume is worked out first, because a
 * volume of 0 means no sound device is opened.
 */
#include "console/sdl/sdl_devices.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "console/null_devices.h"
#include "console/sdl/sdl_joystick.h"
#include "console/sdl/sdl_speaker.h"

namespace reelix {

namespace {

// Standard error sent to /dev/null while SDL and the sound libraries start up:
// some of them print there by themselves, and that is the player's terminal.
class QuietStderr {
 public:
  QuietStderr() {
    saved_ = ::dup(STDERR_FILENO);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirected only when a copy was kept, since otherwise it could not be put back.
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

int volumeFrom(const char* value, std::string& note) {
  if (value == nullptr || *value == '\0') return SdlSpeaker::kDefaultVolume;
  char* end = nullptr;
  double n = std::strtod(value, &end);
  while (end != value && (*end == ' ' || *end == '\t')) ++end;
  // strtod accepts "nan", which clamp would let through to lround. An infinity passes and is
  // clamped, so "inf" gives 100.
  if (end == value || *end != '\0' || std::isnan(n)) {
    note = "REELIX_VOLUME=\"" + std::string(value) +
           "\" is not a number from 0 to 100; the volume is " +
           std::to_string(SdlSpeaker::kDefaultVolume);
    return SdlSpeaker::kDefaultVolume;
  }
  // Rounded to the nearest whole: 49.5 gives 50, while 0.4 gives 0 and so silence.
  return static_cast<int>(std::lround(std::clamp(n, 0.0, 100.0)));
}

SdlDevices openSdlDevices(Clock& clock) {
  SdlDevices d;
  QuietStderr quiet;
  // SDL's log lines would land on the game's screen too.
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

  const char* audio = std::getenv("REELIX_AUDIO");
  std::string volumeNote;
  int volume = volumeFrom(std::getenv("REELIX_VOLUME"), volumeNote);
  if (!volumeNote.empty()) d.notes = "reelix: " + volumeNote;
  if ((audio && std::strcmp(audio, "none") == 0) || volume == 0) {
    d.speaker = std::make_unique<SilentSpeaker>();
  } else {
    std::string whyNot;
    SdlSpeaker::Options options;
    options.volume = volume;
    d.speaker = SdlSpeaker::open(clock, options, whyNot);
    if (!d.speaker) {
      d.speaker = std::make_unique<SilentSpeaker>();
      std::string line = "reelix: no sound (" + whyNot + ")";
      // The 8 characters cut off are the "reelix: " that the first note already carries.
      d.notes = d.notes.empty() ? line : d.notes + "; " + line.substr(8);
    }
  }

  std::string whyNot;
  std::unique_ptr<SdlJoystick> joystick = SdlJoystick::open(whyNot);
  if (joystick) {
    SdlJoystick* j = joystick.get();
    // The raw pointer stays good after the move below, which leaves the object in place; the
    // callback must not outlive d.joystick.
    d.takeDeviceEvents = [j] { j->pump(); };
    d.joystick = std::move(joystick);
  } else {
    d.joystick = std::make_unique<NoJoystick>();
    std::string line = "reelix: no joystick support (" + whyNot + ")";
    d.notes = d.notes.empty() ? line : d.notes + "; " + line.substr(8);
  }
  return d;
}

}  // namespace reelix
