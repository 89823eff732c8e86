// The speaker on an SDL audio device: 48 kHz mono, rendered in SDL's audio
// callback from tones the game thread places on the audio frame timeline.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/host.h"
#include "console/steady_clock.h"
#include "devices/sdl/spsc_queue.h"
#include "devices/sdl/square_renderer.h"

namespace reelix {

struct SdlLibrary;
const SdlLibrary* sdlLibrary();

class SdlSpeaker final : public Speaker {
 public:
  static constexpr int kSampleRate = 48000;
  // 192 frames (4 ms) a buffer. A tone after a pause is placed a buffer and
  // the chain's slack beyond the frame the callback is at: the buffer, since
  // the callback may already have rendered that far; the slack, for the game
  // thread waking late to place the next tone of the chain. So the sound is
  // due in the stream 12 ms after the call, and leaves a device that holds two
  // more buffers (SDL asks ALSA for that) within about 20 ms. The audio thread
  // wakes 250 times a second, but only while the device is open (see
  // kDefaultIdleCloseNs).
  static constexpr int kDefaultBufferFrames = 192;
  // 384 frames (8 ms).
  static constexpr int kDefaultChainSlackFrames = 384;
  static constexpr int kDefaultVolume = 35;

  // An open device renders silence whenever no tone sounds, and SDL's audio
  // thread wakes for every buffer: after this long without a tone the device
  // is closed, and opened again for the next tone (a few milliseconds).
  static constexpr std::int64_t kDefaultIdleCloseNs = 1'000'000'000;

  struct Options {
    int volume = kDefaultVolume;  // 0 to 100
    int bufferFrames = kDefaultBufferFrames;
    int chainSlackFrames = kDefaultChainSlackFrames;
    std::int64_t idleCloseNs = kDefaultIdleCloseNs;
    // Where the SDL functions come from, asked when the device is first
    // opened (so that a game without sound never loads SDL).
    const SdlLibrary* (*library)() = sdlLibrary;
  };
  // Opens the default device of SDL's audio driver now. Without one, returns
  // null and says why in whyNot.
  static std::unique_ptr<SdlSpeaker> open(Clock& clock, Options options, std::string& whyNot);
  // A speaker whose device is opened at the first tone. Without a device it
  // stays silent, and whyNot() says why.
  static std::unique_ptr<SdlSpeaker> openOnFirstTone(Clock& clock, Options options);
  ~SdlSpeaker() override;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  void tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) override;
  void stop() override;
  std::int64_t housekeepingDueNs() override;
  void housekeeping() override;

  // Empty while the device opens (or has not been asked for yet).
  const std::string& whyNot() const { return whyNot_; }
  bool deviceOpen() const { return device_ != 0; }

  int bufferFrames() const { return bufferFrames_; }
  int chainSlackFrames() const { return chainSlackFrames_; }
  // Tones that reached the callback after their place had been rendered, so
  // that they (and their chain) sounded late.
  int lateTones() const { return lateTones_.load(std::memory_order_relaxed); }

 private:
  SdlSpeaker(Clock& clock, Options options);
  bool openDevice();
  void giveBack(bool closeDevice);
  bool closing() const;
  void placeWaiting();
  double leadFrames(std::int64_t startNs) const;
  void place(double frequencyHz, std::int64_t startNs, std::int64_t endNs, double freshFrame);
  struct Command {
    bool stop = false;
    ToneEvent tone;
  };
  static void callback(void* self, std::uint8_t* stream, int len);
  void render(std::int16_t* out, int frames);
  void publish(std::int64_t frame, std::int64_t ns);
  double frameNow() const;

  Clock& clock_;
  const SdlLibrary* (*library_)();
  std::uint32_t device_ = 0;
  bool failed_ = false;
  std::string whyNot_;
  int bufferFrames_ = kDefaultBufferFrames;
  int chainSlackFrames_ = kDefaultChainSlackFrames;
  std::int64_t idleCloseNs_ = kDefaultIdleCloseNs;
  std::int64_t lastEndNs_ = 0;
  float gain_ = 0;
  // Closes a device and gives the audio subsystem back, which waits for SDL's
  // audio and device-watching threads: the game does not wait with them.
  std::thread closer_;
  std::atomic<bool> closerDone_{true};
  std::atomic<bool> tonesWaiting_{false};
  // The closer left the audio subsystem up for the tones waiting.
  std::atomic<bool> subsystemKept_{false};
  // Tones asked for while the device is being given back.
  struct Waiting {
    double frequencyHz;
    std::int64_t startNs, endNs;
  };
  static constexpr std::size_t kMaxWaiting = 256;
  std::vector<Waiting> waiting_;

  // Game thread.
  ToneTimeline timeline_{kSampleRate};
  // Audio thread.
  SquareRenderer renderer_{kSampleRate};
  std::vector<float> scratch_;
  // Shared.
  SpscQueue<Command, 512> queue_;
  std::atomic<std::uint32_t> publishSeq_{0};
  std::atomic<std::int64_t> publishedFrame_{0};
  std::atomic<std::int64_t> publishedNs_{0};
  std::atomic<int> lateTones_{0};
};

}  // namespace reelix
