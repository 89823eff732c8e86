/*
 * Builds the speaker and joystick from the environment settings and puts off the costly SDL work
 * until it is needed. openSdlDevices picks a silent or a real speaker and wraps the joystick so
 * that its first stick reading starts it; loadSoon may load the library on a thread before that.
 * Failures are kept as text, which notes joins into one line.
 */
#include "devices/sdl/sdl_devices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "devices/sdl/sdl_joystick.h"
#include "devices/sdl/sdl_library.h"
#include "devices/sdl/sdl_speaker.h"
#include "platform/null_devices.h"
#include "platform/settings_table.h"

namespace reelix {

namespace {

// The joystick, started at the first reading of the stick: the game reads it
// (to calibrate) before it turns any trigger event on, so no button press can
// matter before then.
class JoystickOnFirstReading final : public Joystick {
 public:
  std::optional<int> readStickY() override {
    if (!tried_) {
      // Set before the attempt, so a failed start is not repeated at each reading and its reason
      // stays in whyNot_.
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

int volumeFrom(const char* value) {
  const std::string v = checkSetting("REELIX_VOLUME", value).value;
  // std::stoi throws on text that is no number, and nothing is clamped here: both the form and the
  // range rest on checkSetting.
  return v.empty() ? SdlSpeaker::kDefaultVolume : std::stoi(v);
}

AudioSetting audioFrom(const char* value) {
  const std::string v = checkSetting("REELIX_AUDIO", value).value;
  if (v == "none") return AudioSetting::None;
  if (v == "on") return AudioSetting::On;
  return AudioSetting::Default;
}

SdlDevices::~SdlDevices() {
  // Destroying a thread that is still joinable would end the program. The join also comes before
  // the members are destroyed.
  if (loader.joinable()) loader.join();
}

void SdlDevices::loadSoon() {
  // A finished thread stays joinable until it is joined, so a second call starts nothing.
  if (soundWanted && !loader.joinable()) loader = std::thread([] { sdlLibrary(); });
}

std::string SdlDevices::notes() const {
  std::string out;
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
  const AudioSetting audio = audioFrom(std::getenv("REELIX_AUDIO"));
  const char* volumeSetting = std::getenv("REELIX_VOLUME");
  int volume = volumeFrom(volumeSetting);
  // A machine without sound plays on silently; why, it says when the sound
  // was asked for.
  d.soundAsked =
      audio == AudioSetting::On || !checkSetting("REELIX_VOLUME", volumeSetting).value.empty();
  // Either setting alone silences the game: REELIX_AUDIO=on with volume 0 still gets the silent
  // speaker, and soundWanted stays false, so loadSoon does nothing.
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
  // The raw pointer stays good when the struct is moved, since the joystick itself stays put on
  // the heap; replacing d.joystick would leave it dangling.
  d.takeDeviceEvents = [j] { j->pump(); };
  d.joystick = std::move(joystick);
  return d;
}

}  // namespace reelix
