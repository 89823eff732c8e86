#include "console/sdl/sdl_devices.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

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

int volumeSetting() {
  const char* v = std::getenv("REELIX_VOLUME");
  if (!v || !*v) return SdlSpeaker::kDefaultVolume;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (*end != '\0' || n < 0 || n > 100) return SdlSpeaker::kDefaultVolume;
  return static_cast<int>(n);
}

}  // namespace

SdlDevices openSdlDevices(Clock& clock) {
  SdlDevices d;
  QuietStderr quiet;
  // SDL's log lines would land on the game's screen too.
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

  const char* audio = std::getenv("REELIX_AUDIO");
  int volume = volumeSetting();
  if ((audio && std::strcmp(audio, "none") == 0) || volume == 0) {
    d.speaker = std::make_unique<SilentSpeaker>();
  } else {
    std::string whyNot;
    SdlSpeaker::Options options;
    options.volume = volume;
    d.speaker = SdlSpeaker::open(clock, options, whyNot);
    if (!d.speaker) {
      d.speaker = std::make_unique<SilentSpeaker>();
      d.notes = "reelix: no sound (" + whyNot + ")";
    }
  }

  std::string whyNot;
  std::unique_ptr<SdlJoystick> joystick = SdlJoystick::open(whyNot);
  if (joystick) {
    SdlJoystick* j = joystick.get();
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
