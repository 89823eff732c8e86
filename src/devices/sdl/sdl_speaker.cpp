#include "devices/sdl/sdl_speaker.h"

#include <algorithm>
#include <cmath>

#include "devices/sdl/sdl_library.h"
#include "platform/shared_library.h"

namespace reelix {

namespace {

extern "C" void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// libasound reports errors, underruns among them, straight to standard error,
// which is the game's screen. SDL loads the library itself; give the same
// library a handler that keeps quiet.
void quietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  // (A system without ALSA has no such library, and nothing to quieten.)
  std::string error;
  void* lib = platform::loadedLibrary("libasound.so.2");
  if (!lib) lib = platform::loadLibrary("libasound.so.2", error);
  if (!lib) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set =
      reinterpret_cast<SetHandler>(platform::librarySymbol(lib, "snd_lib_error_set_handler"));
  if (set) set(&ignoreAlsaError);
  // The library stays loaded: SDL uses it.
}

}  // namespace

SdlSpeaker::SdlSpeaker(Clock& clock, Options options)
    : clock_(clock), library_(options.library ? options.library : sdlLibrary) {
  double v = std::clamp(options.volume, 0, 100) / 100.0;
  // Loudness follows the square of the setting, so the low end stays usable.
  gain_ = static_cast<float>(0.8 * v * v * 32767.0);
  bufferFrames_ = std::clamp(options.bufferFrames, 64, 4096);
  scratch_.assign(static_cast<std::size_t>(bufferFrames_), 0.0f);
  waiting_.reserve(kMaxWaiting);
  chainSlackFrames_ = std::clamp(options.chainSlackFrames, 0, 48000);
  idleCloseNs_ = std::max<std::int64_t>(options.idleCloseNs, 0);
}

std::unique_ptr<SdlSpeaker> SdlSpeaker::open(Clock& clock, Options options, std::string& whyNot) {
  std::unique_ptr<SdlSpeaker> speaker(new SdlSpeaker(clock, options));
  if (!speaker->openDevice()) {
    whyNot = speaker->whyNot_;
    return nullptr;
  }
  return speaker;
}

std::unique_ptr<SdlSpeaker> SdlSpeaker::openOnFirstTone(Clock& clock, Options options) {
  return std::unique_ptr<SdlSpeaker>(new SdlSpeaker(clock, options));
}

bool SdlSpeaker::openDevice() {
  if (device_ != 0) return true;
  if (failed_) return false;
  if (closer_.joinable()) closer_.join();
  QuietStderr quiet;
  const SdlLibrary* sdl = library_();
  if (!sdl) {
    failed_ = true;
    whyNot_ = sdlLibraryError();
    return false;
  }
  sdl->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Reelix");
  quietAlsa();
  if (!subsystemKept_.load(std::memory_order_relaxed) && sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failed_ = true;
    whyNot_ = sdl->GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(bufferFrames_);
  want.callback = &SdlSpeaker::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to what the device takes, and the
  // callback always sees 48 kHz mono in buffers of the size asked for.
  SDL_AudioDeviceID dev = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev == 0) {
    failed_ = true;
    whyNot_ = sdl->GetError();
    giveBack(false);
    return false;
  }
  device_ = dev;
  // Built here, not in the audio thread's first callback.
  SquareRenderer::stepTable();
  // The stream goes on from the frame where the last device stopped.
  publish(renderer_.nextFrame(), steadyNowNs());
  timeline_.breakChain();
  sdl->PauseAudioDevice(dev, 0);
  return true;
}

void SdlSpeaker::giveBack(bool closeDevice) {
  const SdlLibrary* sdl = library_();
  SDL_AudioDeviceID dev = closeDevice ? device_ : 0;
  device_ = 0;
  if (closer_.joinable()) closer_.join();
  closerDone_.store(false, std::memory_order_relaxed);
  subsystemKept_.store(false, std::memory_order_relaxed);
  tonesWaiting_.store(false, std::memory_order_relaxed);
  closer_ = std::thread([this, sdl, dev] {
    if (dev != 0) sdl->CloseAudioDevice(dev);
    // A tone that came while the device closed is not kept waiting for the
    // subsystem to go and come back as well.
    if (dev != 0 && tonesWaiting_.load(std::memory_order_acquire))
      subsystemKept_.store(true, std::memory_order_relaxed);
    else
      sdl->QuitSubSystem(SDL_INIT_AUDIO);
    closerDone_.store(true, std::memory_order_release);
  });
}

bool SdlSpeaker::closing() const {
  return closer_.joinable() && !closerDone_.load(std::memory_order_acquire);
}

// Tones that came while the device was being given back, once that is done:
// the device opens again and they sound as they were asked for, the first as
// soon as the stream allows and the others as far after it as they came.
void SdlSpeaker::placeWaiting() {
  if (waiting_.empty() || closing()) return;
  std::vector<Waiting> tones;
  tones.swap(waiting_);
  if (openDevice()) {
    const double now = frameNow();
    const double first = now + leadFrames(tones.front().startNs);
    for (const Waiting& w : tones)
      place(w.frequencyHz, w.startNs, w.endNs,
            first + static_cast<double>(w.startNs - tones.front().startNs) * kSampleRate / 1e9);
  }
  tones.clear();
  waiting_.swap(tones);  // keeps its room
}

SdlSpeaker::~SdlSpeaker() {
  if (device_ != 0) giveBack(true);
  if (closer_.joinable()) closer_.join();
}

std::int64_t SdlSpeaker::housekeepingDueNs() {
  // Tones waiting for the device to be given back look again every millisecond.
  if (!waiting_.empty()) return clock_.monotonicNs() + 1'000'000;
  return device_ != 0 ? lastEndNs_ + idleCloseNs_ : Clock::kUntilKey;
}

void SdlSpeaker::housekeeping() {
  if (!waiting_.empty()) {
    placeWaiting();
    return;
  }
  if (device_ != 0 && clock_.monotonicNs() >= housekeepingDueNs()) giveBack(true);
}

// The callback's progress, written as a sequence lock: the game thread reads
// the frame and the time as one pair.
void SdlSpeaker::publish(std::int64_t frame, std::int64_t ns) {
  std::uint32_t s = publishSeq_.load(std::memory_order_relaxed);
  publishSeq_.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  publishedFrame_.store(frame, std::memory_order_relaxed);
  publishedNs_.store(ns, std::memory_order_relaxed);
  publishSeq_.store(s + 2, std::memory_order_release);
}

// The frame the callback is at now: the first frame of the buffer it rendered
// last, plus the time since then, at most one buffer.
double SdlSpeaker::frameNow() const {
  std::int64_t frame = 0;
  std::int64_t ns = 0;
  for (;;) {
    std::uint32_t s1 = publishSeq_.load(std::memory_order_acquire);
    frame = publishedFrame_.load(std::memory_order_relaxed);
    ns = publishedNs_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    std::uint32_t s2 = publishSeq_.load(std::memory_order_relaxed);
    if (s1 == s2 && (s1 & 1) == 0) break;
  }
  double elapsed = static_cast<double>(steadyNowNs() - ns) * kSampleRate / 1e9;
  return static_cast<double>(frame) + std::clamp(elapsed, 0.0, static_cast<double>(bufferFrames_));
}

void SdlSpeaker::tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) {
  lastEndNs_ = std::max(lastEndNs_, endNs);
  // Giving the device back takes a while (SDL joins its audio and
  // device-watching threads): the game does not wait for it, its tones do.
  if (closing() && !failed_) {
    if (waiting_.size() < kMaxWaiting) waiting_.push_back({frequencyHz, startNs, endNs});
    tonesWaiting_.store(true, std::memory_order_release);
    return;
  }
  placeWaiting();
  if (!openDevice()) return;
  const double now = frameNow();
  place(frequencyHz, startNs, endNs, now + leadFrames(startNs));
}

// A tone after a pause goes one buffer beyond the frame the callback is at (it
// may have rendered up to a buffer ahead of now) and the chain's slack beyond
// that. The chain after it then has that slack for the game thread waking
// late, or for a device that consumes a little faster than the steady clock
// runs. Each tone that came too late all the same adds a quarter of the slack,
// up to one more. A tone whose start lies in the past on the game's clock
// (the device took that long to open, or to be given back first) has that
// much more slack already, since the game's next tones come that much earlier
// than their place: the lead is that much shorter, but never less than the
// buffer and the width of a step.
double SdlSpeaker::leadFrames(std::int64_t startNs) const {
  int late = std::min(lateTones_.load(std::memory_order_relaxed), 4);
  double slack = chainSlackFrames_ * (1.0 + 0.25 * late) +
                 static_cast<double>(startNs - clock_.monotonicNs()) * kSampleRate / 1e9;
  return bufferFrames_ + std::max(slack, 2.0 * SquareRenderer::kStepHalfWidth);
}

void SdlSpeaker::place(double frequencyHz, std::int64_t startNs, std::int64_t endNs,
                       double freshFrame) {
  ToneEvent e = timeline_.place(frequencyHz, startNs, endNs, freshFrame);
  if (!queue_.push(Command{false, e})) timeline_.breakChain();
}

void SdlSpeaker::stop() {
  if (!waiting_.empty()) {
    // The device is being given back: let it go, and the subsystem with it.
    waiting_.clear();
    if (closer_.joinable()) closer_.join();
    if (subsystemKept_.load(std::memory_order_relaxed) && device_ == 0) giveBack(false);
  }
  timeline_.stop();
  if (device_ != 0) queue_.push(Command{true, {}});
}

void SdlSpeaker::callback(void* self, std::uint8_t* stream, int len) {
  static_cast<SdlSpeaker*>(self)->render(reinterpret_cast<std::int16_t*>(stream),
                                         len / static_cast<int>(sizeof(std::int16_t)));
}

void SdlSpeaker::render(std::int16_t* out, int frames) {
  std::int64_t ns = steadyNowNs();
  std::int64_t first = renderer_.nextFrame();
  publish(first, ns);
  Command c;
  while (queue_.pop(c)) {
    if (c.stop) {
      renderer_.stop();
    } else {
      if (renderer_.add(c.tone) > 0) lateTones_.fetch_add(1, std::memory_order_relaxed);
    }
  }
  int done = 0;
  while (done < frames) {
    int n = std::min(frames - done, static_cast<int>(scratch_.size()));
    renderer_.render(scratch_.data(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      float s = std::clamp(scratch_[i] * gain_, -32768.0f, 32767.0f);
      out[done + i] = static_cast<std::int16_t>(std::lrint(s));
    }
    done += n;
  }
}

}  // namespace reelix
