// The PC speaker as a signal: square-wave tones placed on an audio frame
// timeline, turned into samples. Pure computation, no device: the audio
// callback feeds it, and tests call it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reelix {

// One tone on the frame timeline. Frames are fractional: an edge falls exactly
// where the tone's time says, not on the nearest sample.
struct ToneEvent {
  double startFrame = 0;
  double endFrame = 0;
  double frequencyHz = 0;
  // The first tone after a pause. A tone that is not anchored continues the
  // tone before it, and keeps doing so even when the chain has to be moved
  // later because it arrived too late for its place.
  bool anchored = true;
};

// Maps the game's steady clock onto audio frames. A tone that starts where the
// one before it ended continues that tone's chain: its frames come from the
// time since the chain's first tone, so lengths add up without rounding drift.
// Any other tone starts a new chain at the frame the caller gives, but never
// before the last tone placed has ended: a stream that runs behind the steady
// clock would otherwise bring a new chain's place inside the tone before it.
class ToneTimeline {
 public:
  explicit ToneTimeline(double sampleRate) : rate_(sampleRate) {}
  ToneEvent place(double frequencyHz, std::int64_t startNs, std::int64_t endNs,
                  double frameForNewChain);
  // The next tone starts a new chain.
  void breakChain() { chained_ = false; }
  // The tones placed so far are silenced: the next chain need not wait for
  // their end.
  void stop() {
    chained_ = false;
    lastEndFrame_ = kNoFrame;
  }

 private:
  double framesAfterAnchor(std::int64_t ns) const;

  double rate_;
  bool chained_ = false;
  std::int64_t lastEndNs_ = 0;
  std::int64_t anchorNs_ = 0;
  double anchorFrame_ = 0;
  static constexpr double kNoFrame = -1e300;
  double lastEndFrame_ = kNoFrame;
};

class SquareRenderer {
 public:
  // highPassHz 0 leaves the signal as the speaker's raw levels (0 off or low,
  // 1 high); otherwise a one-pole DC blocker at that corner follows.
  explicit SquareRenderer(double sampleRate, double highPassHz = kDefaultHighPassHz);

  static constexpr double kDefaultHighPassHz = 20.0;
  // Half the width of the band-limited step, in frames.
  static constexpr int kStepHalfWidth = 8;

  // Adds a tone; tones come in time order. A tone that arrives after the
  // renderer has passed its start (or come closer to it than half a step) is
  // moved to the first place it can still be drawn whole, and the tones
  // chained to it move with it; so is a new chain
  // placed before the end of the tone before it (which keeps its length).
  // Returns how many frames this tone was moved by its own lateness (0 when
  // on time).
  double add(ToneEvent tone);
  // Silences what is sounding from the next frame to be rendered, and drops
  // every tone placed after it.
  void stop();
  // Renders the next n frames, from frame 0 on, each call continuing where the
  // one before ended.
  void render(float* out, std::size_t n);
  // The first frame not yet rendered.
  std::int64_t nextFrame() const { return next_; }
  // The band-limited step's table, built at its first use; a caller that
  // must not wait for that at its first render builds it before.
  static const std::vector<float>& stepTable();

 private:
  struct Edge {
    double at;
    float delta;
  };
  void collectEdges(double from, double to, std::vector<Edge>& edges, float& levelAtFrom) const;
  float step(double x) const;

  double rate_;
  double highPassHz_;
  bool highPass_;
  double highPassCoefficient_ = 0;  // from the first render on
  std::vector<ToneEvent> tones_;    // few at a time; kept allocated
  double shift_ = 0;
  std::int64_t next_ = 0;
  float lastIn_ = 0;
  float lastOut_ = 0;
  const std::vector<float>* table_ = nullptr;  // stepTable(), from the first render on
  std::vector<Edge> edges_;
};

}  // namespace reelix
