#include "devices/sdl/sdl_devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosts/headless/headless_host.h"
#include "devices/sdl/sdl_speaker.h"

namespace reelix {
namespace {

TEST(SdlDevices, SettingsAndAMissingDeviceDecideTheSpeaker) {
  auto dir =
      std::filesystem::temp_directory_path() / ("reelix-devices-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
  struct Case {
    const char *audio, *volume, *driver;
    bool sounds, noted;
  } cases[] = {
      {nullptr, nullptr, "disk", true, false},
      {nullptr, "60", "disk", true, false},
      {"none", nullptr, "disk", false, false},
      {nullptr, "0", "disk", false, false},
      {nullptr, "loud", "disk", true, true},  // not a number: the default, and said
      {nullptr, "-5", "disk", false, false},  // below the range: silent
      // No audio device: silent, and said once in the notes.
      {nullptr, nullptr, "no-such-driver", false, true},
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
    // A setting that is not a number is said at once; a device only once used.
    const char* expected = c.volume && c.noted ? "reelix: REELIX_VOLUME=" : "reelix: no sound (";
    EXPECT_EQ(d.notes().empty(), !(c.volume && c.noted)) << d.notes();
    // Tones and stops are taken either way.
    d.speaker->tone(1000, host.now(), host.now() + 5'000'000);
    d.speaker->stop();
    EXPECT_EQ(sdlSpeaker && sdlSpeaker->deviceOpen(), c.sounds);
    const std::string notes = d.notes();
    EXPECT_EQ(notes.empty(), !c.noted) << notes;
    if (c.noted) {
      EXPECT_EQ(notes.find('\n'), std::string::npos);
      EXPECT_EQ(notes.rfind(expected, 0), 0u) << notes;
    }
    EXPECT_EQ(d.joystick->readStickY(), std::nullopt);
  }
  unsetenv("REELIX_AUDIO");
  unsetenv("REELIX_VOLUME");
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::filesystem::remove_all(dir);
}

TEST(SdlDevices, VolumeIsClampedAndAWordIsReported) {
  struct Case {
    const char* value;
    int volume;
    bool noted;
  } cases[] = {
      {nullptr, SdlSpeaker::kDefaultVolume, false},
      {"", SdlSpeaker::kDefaultVolume, false},
      {"60", 60, false},
      {"-5", 0, false},
      {"1e9", 100, false},
      {"100.4", 100, false},
      {"0", 0, false},
      {"loud", SdlSpeaker::kDefaultVolume, true},
      {"50%", SdlSpeaker::kDefaultVolume, true},
      {"nan", SdlSpeaker::kDefaultVolume, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    std::string note;
    EXPECT_EQ(volumeFrom(c.value, note), c.volume);
    EXPECT_EQ(note.empty(), !c.noted) << note;
    if (c.noted) {
      EXPECT_NE(note.find(c.value), std::string::npos) << note;
    }
  }
}

}  // namespace
}  // namespace reelix
