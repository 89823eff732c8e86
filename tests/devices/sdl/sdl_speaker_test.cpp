// The speaker's real path: the console's tones through SDL's audio callback,
// recorded by SDL's disk driver.
#include "devices/sdl/sdl_speaker.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "console/console.h"
#include "hosts/headless/headless_host.h"
#include "support/edge_finder.h"

namespace reelix {
namespace {

// The steady clock of the machine, for the game's own timing.
class RealClock final : public Clock {
 public:
  std::int64_t monotonicNs() override { return steadyNowNs(); }
  std::int64_t timeOfDayNs() override { return 12LL * 3600 * 1'000'000'000 + steadyNowNs(); }
  void sleepUntil(std::int64_t deadline, bool) override {
    std::this_thread::sleep_for(std::chrono::nanoseconds(deadline - steadyNowNs()));
  }
};

using Edge = RecordedEdge;

class DiskSpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("reelix-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    file = dir / "speaker.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove_all(dir);
  }
  std::vector<std::int16_t> recording() {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> s(bytes.size() / 2);
    if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
  }

  std::filesystem::path dir, file;
};

TEST_F(DiskSpeakerTest, CoinClinksComeOutWithTheirLengthsAndPitchesAndNoSeam) {
  RealClock clock;
  HeadlessHost headless;
  Host h = headless.host();
  std::string why;
  SdlSpeaker::Options options;
  options.volume = 100;
  // What sounds is checked here, not how soon: a long slack for the chain
  // keeps a busy machine's late wake-ups from moving a tone (the speaker
  // counts every tone that came too late all the same).
  options.chainSlackFrames = 4800;
  auto speaker = SdlSpeaker::open(clock, options, why);
  ASSERT_NE(speaker, nullptr) << why;
  {
    Console console(
        Host{h.display, h.keys, clock, *speaker, h.joystick, h.commands, h.consoleText});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Three clinks, each followed by the rest of a timer tick.
    for (int i = 0; i < 3; ++i) {
      std::int64_t begin = clock.monotonicNs();
      console.playTone(1250, 0.12f);
      console.playTone(1000, 0.12f);
      clock.sleepUntil(begin + 55'000'000, false);
    }
    console.beep();  // waits for the last tone
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_EQ(speaker->lateTones(), 0);
  speaker.reset();  // closes the device: the file is complete

  const double step = 0.8 * 32767;  // full volume: one step of the speaker
  std::vector<Edge> edges = edgesIn(recording(), step);
  // The clinks, told apart by the silence between them.
  std::vector<std::vector<Edge>> clinks;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (i == 0 || edges[i].at - edges[i - 1].at > 480) clinks.emplace_back();
    clinks.back().push_back(edges[i]);
  }
  ASSERT_EQ(clinks.size(), 3u);
  const double first = 0.12 / 18.2 * 48000;  // 316.48 frames of 1250 Hz, ending high
  for (const auto& c : clinks) {
    // 1250 Hz: 9 rises, 8 falls; its last high runs on into the 1000 Hz tone's
    // first, so no edge at the seam; then 6 rises and 7 falls of 1000 Hz.
    ASSERT_EQ(c.size(), 30u);
    double s = c.front().at;
    EXPECT_TRUE(c.front().rising);
    for (std::size_t i = 0; i < 17; ++i) {
      EXPECT_EQ(c[i].rising, i % 2 == 0);
      EXPECT_NEAR(c[i].at - s, static_cast<double>(i) * 19.2, 0.25) << i;
    }
    // The second tone's edges are where a seamless start at the first one's
    // end puts them.
    for (std::size_t i = 17; i < 30; ++i) {
      EXPECT_EQ(c[i].rising, i % 2 == 0);
      EXPECT_NEAR(c[i].at - s, first + 24.0 * static_cast<double>(i - 16), 0.25) << i;
    }
  }
}

int threadsInProcess() {
  int n = 0;
  for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST_F(DiskSpeakerTest, AnIdleDeviceIsGivenBackAndOpenedAgainForTheNextTone) {
  RealClock clock;
  SdlSpeaker::Options options;
  options.volume = 100;
  options.idleCloseNs = 50'000'000;
  const int threadsBefore = threadsInProcess();
  auto speaker = SdlSpeaker::openOnFirstTone(clock, options);
  EXPECT_FALSE(speaker->deviceOpen());
  EXPECT_EQ(speaker->housekeepingDueNs(), Clock::kUntilKey);

  std::int64_t t = clock.monotonicNs();
  speaker->tone(400, t, t + 20'000'000);
  ASSERT_TRUE(speaker->deviceOpen()) << speaker->whyNot();
  EXPECT_EQ(speaker->housekeepingDueNs(), t + 70'000'000);
  speaker->housekeeping();  // not due yet
  EXPECT_TRUE(speaker->deviceOpen());
  clock.sleepUntil(t + 70'000'000, false);
  speaker->housekeeping();
  EXPECT_FALSE(speaker->deviceOpen());
  EXPECT_EQ(speaker->housekeepingDueNs(), Clock::kUntilKey);
  // SDL's audio threads go with the device.
  for (int i = 0; i < 200 && threadsInProcess() > threadsBefore; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(threadsInProcess(), threadsBefore);

  // The disk driver starts its file afresh with the device: it holds the new
  // tone, 600 Hz, an edge every 40 frames.
  t = clock.monotonicNs();
  speaker->tone(600, t, t + 100'000'000);
  EXPECT_TRUE(speaker->deviceOpen());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  speaker.reset();
  std::vector<Edge> edges = edgesIn(recording(), 0.8 * 32767);
  ASSERT_GT(edges.size(), 100u);
  for (std::size_t i = 1; i < edges.size(); ++i)
    EXPECT_NEAR(edges[i].at - edges[i - 1].at, 40, 0.25) << i;
}

TEST_F(DiskSpeakerTest, TonesAskedForWhileTheDeviceIsGivenBackSoundOnceItIs) {
  RealClock clock;
  SdlSpeaker::Options options;
  options.volume = 100;
  options.idleCloseNs = 50'000'000;
  const int threadsBefore = threadsInProcess();
  auto speaker = SdlSpeaker::openOnFirstTone(clock, options);
  std::int64_t t = clock.monotonicNs();
  speaker->tone(400, t, t + 20'000'000);
  ASSERT_TRUE(speaker->deviceOpen()) << speaker->whyNot();
  clock.sleepUntil(speaker->housekeepingDueNs(), false);
  speaker->housekeeping();  // the device is being given back
  ASSERT_FALSE(speaker->deviceOpen());

  // A clink asked for at once waits for that, not the game.
  t = clock.monotonicNs();
  const std::int64_t half = 6'593'407;  // 0.12 tick
  speaker->tone(1250, t, t + half);
  speaker->tone(1000, t + half, t + 2 * half);
  EXPECT_FALSE(speaker->deviceOpen());
  for (int i = 0; i < 2000 && !speaker->deviceOpen(); ++i) {
    // The console wakes soon to let it go on.
    EXPECT_LT(speaker->housekeepingDueNs(), clock.monotonicNs() + 20'000'000);
    clock.sleepUntil(clock.monotonicNs() + 1'000'000, false);
    speaker->housekeeping();
  }
  ASSERT_TRUE(speaker->deviceOpen());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Given back again, with the audio subsystem that was kept for the clink.
  speaker->housekeeping();
  EXPECT_FALSE(speaker->deviceOpen());
  for (int i = 0; i < 200 && threadsInProcess() > threadsBefore; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(threadsInProcess(), threadsBefore);
  EXPECT_EQ(speaker->lateTones(), 0);
  speaker.reset();

  // The new device's recording holds the clink whole: 1250 Hz, then 1000 Hz
  // from where it ended.
  std::vector<Edge> edges = edgesIn(recording(), 0.8 * 32767);
  ASSERT_EQ(edges.size(), 30u);
  const double s0 = edges.front().at, first = 0.12 / 18.2 * 48000;
  for (std::size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(edges[i].rising, i % 2 == 0) << i;
    const double want =
        i < 17 ? 19.2 * static_cast<double>(i) : first + 24.0 * static_cast<double>(i - 16);
    EXPECT_NEAR(edges[i].at - s0, want, 0.25) << i;
  }
}

TEST_F(DiskSpeakerTest, StopSilencesWhatIsSoundingAndWaiting) {
  RealClock clock;
  std::string why;
  SdlSpeaker::Options options;
  options.volume = 100;
  auto speaker = SdlSpeaker::open(clock, options, why);
  ASSERT_NE(speaker, nullptr) << why;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::int64_t t = clock.monotonicNs();
  speaker->tone(400, t, t + 2'000'000'000);
  speaker->tone(500, t + 2'000'000'000, t + 4'000'000'000);
  // The disk driver writes at the pace of real time, and later on a loaded
  // machine: stop once the 400 Hz tone is on disk (long before the 500 Hz one
  // is due), and look once the silence after the cut is there too.
  const auto waitFor = [&](auto done) {
    for (int i = 0; i < 150 && !done(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  waitFor([&] { return edgesIn(recording(), 0.8 * 32767).size() > 20; });
  speaker->stop();
  std::vector<std::int16_t> rec;
  std::vector<Edge> edges;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  waitFor([&] {
    rec = recording();
    edges = edgesIn(rec, 0.8 * 32767);
    return !edges.empty() && edges.back().at + 2400 + 100 < static_cast<double>(rec.size());
  });
  speaker.reset();
  rec = recording();
  edges = edgesIn(rec, 0.8 * 32767);
  ASSERT_GT(edges.size(), 10u);
  // Only the 400 Hz tone sounded (an edge every 60 frames), never the 500 Hz
  // one queued after it, and the recording ends in silence. The cut falls on
  // a buffer's start, anywhere in a half period: if the speaker was high
  // there, the last edge is the fall at the cut (a cut a few frames after a
  // rise makes a pulse too narrow to place, and neither edge is found).
  for (std::size_t i = 1; i + 1 < edges.size(); ++i) {
    EXPECT_NEAR(edges[i].at - edges[i - 1].at, 60, 0.25) << i;
    EXPECT_NE(edges[i].rising, edges[i - 1].rising) << i;
  }
  const Edge& last = edges.back();
  const double gap = last.at - edges[edges.size() - 2].at;
  EXPECT_FALSE(last.rising);
  if (std::fabs(gap - 60) > 0.25) {
    EXPECT_LT(gap, 60);
    const double n = options.bufferFrames;
    EXPECT_NEAR(last.at - n * std::round(last.at / n), 0, 0.25) << last.at;
  }
  EXPECT_LT(edges.back().at + 2400, static_cast<double>(rec.size()));
  for (std::size_t i = rec.size() - 100; i < rec.size(); ++i) ASSERT_EQ(rec[i], 0) << i;
}

}  // namespace
}  // namespace reelix
