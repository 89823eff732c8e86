/*
 * Checks how the environment and the audio driver decide which speaker the game gets and what the
 * player is told about it. The first test opens the devices for each combination of settings,
 * looks at the notes, plays a tone and looks again, because the audio device is opened only when a
 * tone is asked for and a failure cannot be known sooner. The second test covers the reading of
 * the volume alone. SDL's disk driver stands in for a sound card, so no hardware is needed.
 */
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
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir =
      std::filesystem::temp_directory_path() / ("reelix-devices-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The disk driver writes its samples to this file; it has to be set before a tone opens the
  // device.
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
      // Not understood: the default, and said at once.
      {nullptr, "loud", "disk", true, "reelix: REELIX_VOLUME=", "reelix: REELIX_VOLUME="},
      {"off", nullptr, "disk", true, "reelix: REELIX_AUDIO=\"off\" is not none or on",
       "reelix: REELIX_AUDIO="},
      {nullptr, "-5", "disk", false, nullptr, nullptr},  // below the range: silent
      // No audio device: silent, and said once a tone was asked for, only
      // where the sound was asked for.
      {nullptr, nullptr, "no-such-driver", false, nullptr, nullptr},
      {"on", nullptr, "no-such-driver", false, nullptr, "reelix: no sound ("},
      {nullptr, "60", "no-such-driver", false, nullptr, "reelix: no sound ("},
      {"off", "60", "no-such-driver", false, "reelix: REELIX_AUDIO=", "reelix: REELIX_AUDIO="},
  };
  HeadlessHost host;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.audio ? c.audio : "-") + " " + (c.volume ? c.volume : "-") + " " +
                 c.driver);
    // A null entry must unset the variable, or the value from the row before would still apply.
    c.audio ? setenv("REELIX_AUDIO", c.audio, 1) : unsetenv("REELIX_AUDIO");
    c.volume ? setenv("REELIX_VOLUME", c.volume, 1) : unsetenv("REELIX_VOLUME");
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    SdlDevices d = openSdlDevices(host);
    ASSERT_NE(d.speaker, nullptr);
    ASSERT_NE(d.joystick, nullptr);
    // The cast gives null when the speaker is of another type, so both uses below test the pointer
    // first.
    auto* sdlSpeaker = dynamic_cast<SdlSpeaker*>(d.speaker.get());
    // Nothing is opened before the first tone.
    if (sdlSpeaker) {
      EXPECT_FALSE(sdlSpeaker->deviceOpen());
    }
    // Taken before the tone, so it can hold only complaints about the settings, not about the
    // device.
    const std::string before = d.notes();
    if (c.noteAtOnce) {
      // rfind from position 0 can match only at the start, so this tests how the note begins.
      EXPECT_EQ(before.rfind(c.noteAtOnce, 0), 0u) << before;
    } else {
      EXPECT_EQ(before, "");
    }
    // Tones and stops are taken either way.
    d.speaker->tone(1000, host.now(), host.now() + 5'000'000);
    d.speaker->stop();
    // A speaker of another type and an SdlSpeaker whose device failed to open both count as
    // silent.
    EXPECT_EQ(sdlSpeaker && sdlSpeaker->deviceOpen(), c.sounds);
    const std::string notes = d.notes();
    if (c.note) {
      // Even a row with both a misread setting and a missing device must give a single line.
      EXPECT_EQ(notes.find('\n'), std::string::npos);
      EXPECT_EQ(notes.rfind(c.note, 0), 0u) << notes;
    } else {
      EXPECT_EQ(notes, "");
    }
    // One sound note at most, however it came.
    EXPECT_EQ(notes.find("no sound"), notes.rfind("no sound"));
    EXPECT_EQ(d.joystick->readStickY(), std::nullopt);
  }
  // The environment belongs to the whole process, so values left here would reach later tests.
  unsetenv("REELIX_AUDIO");
  unsetenv("REELIX_VOLUME");
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::filesystem::remove_all(dir);
}

TEST(SdlDevices, VolumeIsClampedAndAWordIsReported) {
  // Numbers out of range are clamped to 0 to 100 without a note: 100.4 gives 100. Text that is not
  // wholly a number, such as 50%, gives the default and a note, and so does nan, which no clamping
  // could place in the range.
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
    // A fresh string for each row, so that a note from an earlier one cannot be mistaken for this
    // one's.
    std::string note;
    EXPECT_EQ(volumeFrom(c.value, note), c.volume);
    EXPECT_EQ(note.empty(), !c.noted) << note;
    if (c.noted) {
      // The note has to quote the rejected value; the rows that expect one all have a value, so
      // find is never given null.
      EXPECT_NE(note.find(c.value), std::string::npos) << note;
    }
  }
}

}  // namespace
}  // namespace reelix
