#include "devices/sdl/sdl_devices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "devices/sdl/sdl_joystick.h"
#include "devices/sdl/sdl_library.h"
#include "devices/sdl/sdl_speaker.h"
#include "platform/null_devices.h"

namespace reelix {

namespace {

// The joystick, started at the first reading of the stick: the game reads it
// (to calibrate) before it turns any trigger event on, so no button press can
// matter before then.
class JoystickOnFirstReading final : public Joystick {
 public:
  std::optional<int> readStickY() override {
    if (!tried_) {
      tried_ = true;
      QuietStderr quiet;
      stick_ = SdlJoystick::open(whyNot_);
    }
    return stick_ ? stick_->readStickY() : std::nullopt;
  }
  Buttons takeButtons() override { return stick_ ? stick_->takeButtons() : Buttons{}; }
  void pump() {
    if (stick_) stick_->pump();
  }
  const std::string& whyNot() const { return whyNot_; }

 private:
  bool tried_ = false;
  std::unique_ptr<SdlJoystick> stick_;
  std::string whyNot_;
};

}  // namespace

int volumeFrom(const char* value, std::string& note) {
  if (value == nullptr || *value == '\0') return SdlSpeaker::kDefaultVolume;
  char* end = nullptr;
  double n = std::strtod(value, &end);
  while (end != value && (*end == ' ' || *end == '\t')) ++end;
  if (end == value || *end != '\0' || std::isnan(n)) {
    note = "REELIX_VOLUME=\"" + std::string(value) +
           "\" is not a number from 0 to 100; the volume is " +
           std::to_string(SdlSpeaker::kDefaultVolume);
    return SdlSpeaker::kDefaultVolume;
  }
  return static_cast<int>(std::lround(std::clamp(n, 0.0, 100.0)));
}

AudioSetting audioFrom(const char* value, std::string& note) {
  if (value == nullptr || *value == '\0') return AudioSetting::Default;
  if (std::strcmp(value, "none") == 0) return AudioSetting::None;
  if (std::strcmp(value, "on") == 0) return AudioSetting::On;
  note =
      "REELIX_AUDIO=\"" + std::string(value) + "\" is not none or on; the sound is as by default";
  return AudioSetting::Default;
}

SdlDevices::~SdlDevices() {
  if (loader.joinable()) loader.join();
}

void SdlDevices::loadSoon() {
  if (soundWanted && !loader.joinable()) loader = std::thread([] { sdlLibrary(); });
}

std::string SdlDevices::notes() const {
  std::string out;
  for (const std::string* note : {&audioNote, &volumeNote})
    if (!note->empty()) out += (out.empty() ? "reelix: " : "; ") + *note;
  if (auto* s = dynamic_cast<const SdlSpeaker*>(speaker.get());
      s && soundAsked && !s->whyNot().empty())
    out += (out.empty() ? "reelix: " : "; ") + ("no sound (" + s->whyNot() + ")");
  if (auto* j = dynamic_cast<const JoystickOnFirstReading*>(joystick.get());
      j && !j->whyNot().empty()) {
    std::string line = "no joystick support (" + j->whyNot() + ")";
    out = out.empty() ? "reelix: " + line : out + "; " + line;
  }
  return out;
}

SdlDevices openSdlDevices(Clock& clock) {
  SdlDevices d;
  const AudioSetting audio = audioFrom(std::getenv("REELIX_AUDIO"), d.audioNote);
  const char* volumeSetting = std::getenv("REELIX_VOLUME");
  int volume = volumeFrom(volumeSetting, d.volumeNote);
  // A machine without sound plays on silently; why, it says when the sound
  // was asked for.
  d.soundAsked = audio == AudioSetting::On ||
                 (volumeSetting && *volumeSetting != '\0' && d.volumeNote.empty());
  if (audio == AudioSetting::None || volume == 0) {
    d.speaker = std::make_unique<SilentSpeaker>();
  } else {
    SdlSpeaker::Options options;
    options.volume = volume;
    d.speaker = SdlSpeaker::openOnFirstTone(clock, options);
    d.soundWanted = true;
  }
  auto joystick = std::make_unique<JoystickOnFirstReading>();
  JoystickOnFirstReading* j = joystick.get();
  d.takeDeviceEvents = [j] { j->pump(); };
  d.joystick = std::move(joystick);
  return d;
}

}  // namespace reelix
