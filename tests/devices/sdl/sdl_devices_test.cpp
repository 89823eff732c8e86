#include "devices/sdl/sdl_devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "devices/sdl/sdl_speaker.h"
#include "hosts/headless/headless_host.h"

namespace reelix {
namespace {

TEST(SdlDevices, SettingsAndAMissingDeviceDecideTheSpeaker) {
  auto dir =
      std::filesystem::temp_directory_path() / ("reelix-devices-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
  struct Case {
    const char *audio, *volume, *driver;
    bool sounds;
    const char* noteAtOnce;  // what the notes begin with before any tone
    const char* note;        // and after one
  } cases[] = {
      {nullptr, nullptr, "disk", true, nullptr, nullptr},
      {nullptr, "60", "disk", true, nullptr, nullptr},
      {"none", nullptr, "disk", false, nullptr, nullptr},
      {"on", nullptr, "disk", true, nullptr, nullptr},
      {nullptr, "0", "disk", false, nullptr, nullptr},
      // Not understood: the default (the program's start says so).
      {nullptr, "loud", "disk", true, nullptr, nullptr},
      {"off", nullptr, "disk", true, nullptr, nullptr},
      {nullptr, "-5", "disk", false, nullptr, nullptr},  // below the range: silent
      // No audio device: silent, and said once a tone was asked for, only
      // where the sound was asked for.
      {nullptr, nullptr, "no-such-driver", false, nullptr, nullptr},
      {"on", nullptr, "no-such-driver", false, nullptr, "reelix: no sound ("},
      {nullptr, "60", "no-such-driver", false, nullptr, "reelix: no sound ("},
      {"off", "60", "no-such-driver", false, nullptr, "reelix: no sound ("},
      {nullptr, "loud", "no-such-driver", false, nullptr, nullptr},
  };
  HeadlessHost host;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.audio ? c.audio : "-") + " " + (c.volume ? c.volume : "-") + " " +
                 c.driver);
    c.audio ? setenv("REELIX_AUDIO", c.audio, 1) : unsetenv("REELIX_AUDIO");
    c.volume ? setenv("REELIX_VOLUME", c.volume, 1) : unsetenv("REELIX_VOLUME");
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    SdlDevices d = openSdlDevices(host);
    ASSERT_NE(d.speaker, nullptr);
    ASSERT_NE(d.joystick, nullptr);
    auto* sdlSpeaker = dynamic_cast<SdlSpeaker*>(d.speaker.get());
    // Nothing is opened before the first tone.
    if (sdlSpeaker) {
      EXPECT_FALSE(sdlSpeaker->deviceOpen());
    }
    const std::string before = d.notes();
    if (c.noteAtOnce) {
      EXPECT_EQ(before.rfind(c.noteAtOnce, 0), 0u) << before;
    } else {
      EXPECT_EQ(before, "");
    }
    // Tones and stops are taken either way.
    d.speaker->tone(1000, host.now(), host.now() + 5'000'000);
    d.speaker->stop();
    EXPECT_EQ(sdlSpeaker && sdlSpeaker->deviceOpen(), c.sounds);
    const std::string notes = d.notes();
    if (c.note) {
      EXPECT_EQ(notes.find('\n'), std::string::npos);
      EXPECT_EQ(notes.rfind(c.note, 0), 0u) << notes;
    } else {
      EXPECT_EQ(notes, "");
    }
    // One sound note at most, however it came.
    EXPECT_EQ(notes.find("no sound"), notes.rfind("no sound"));
    EXPECT_EQ(d.joystick->readStickY(), std::nullopt);
  }
  unsetenv("REELIX_AUDIO");
  unsetenv("REELIX_VOLUME");
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::filesystem::remove_all(dir);
}

// The loudness in its plain form, held within 0 to 100; anything else is the default.
TEST(SdlDevices, VolumeIsHeldInItsRange) {
  const struct {
    const char* value;
    int volume;
  } cases[] = {
      {nullptr, SdlSpeaker::kDefaultVolume},
      {"", SdlSpeaker::kDefaultVolume},
      {"60", 60},
      {"-5", 0},
      {"150", 100},
      {"0", 0},
      {"1e2", SdlSpeaker::kDefaultVolume},
      {"loud", SdlSpeaker::kDefaultVolume},
  };
  for (const auto& c : cases) EXPECT_EQ(volumeFrom(c.value), c.volume) << (c.value ? c.value : "-");
}

}  // namespace
}  // namespace reelix
