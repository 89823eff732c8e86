#include "devices/sdl/square_renderer.h"

#include <algorithm>
#include <cmath>

namespace reelix {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Resolution of the band-limited step table, entries per frame.
constexpr int kStepResolution = 512;
// The step's corner, as a fraction of the sample rate (0.5 is Nyquist).
constexpr double kStepCorner = 0.45;

// Edges of one tone: rising at start, then every half period, falling at the
// end if the speaker is high there. The counts are found with the same
// expression that places the edges, so an edge is never counted twice or lost
// between two windows.
struct ToneEdges {
  double start;
  double half;
  std::int64_t internal;  // edges strictly before the end

  ToneEdges(const ToneEvent& t, double rate) : start(t.startFrame) {
    half = rate / (2.0 * t.frequencyHz);
    internal = countBefore(t.endFrame);
  }
  double at(std::int64_t j) const { return start + static_cast<double>(j) * half; }
  // Internal edges with a time before x.
  std::int64_t countBefore(double x) const {
    if (x <= start) return 0;
    auto j = static_cast<std::int64_t>(std::floor((x - start) / half)) - 1;
    j = std::max<std::int64_t>(j, 0);
    while (at(j) < x) ++j;
    while (j > 0 && at(j - 1) >= x) --j;
    return j;
  }
};

}  // namespace

// ---------------------------------------------------------------- timeline

double ToneTimeline::framesAfterAnchor(std::int64_t ns) const {
  return anchorFrame_ + static_cast<double>(ns - anchorNs_) * rate_ / 1e9;
}

ToneEvent ToneTimeline::place(double frequencyHz, std::int64_t startNs, std::int64_t endNs,
                              double frameForNewChain) {
  ToneEvent e;
  e.frequencyHz = frequencyHz;
  if (chained_ && startNs == lastEndNs_) {
    e.anchored = false;
  } else {
    anchorNs_ = startNs;
    anchorFrame_ = std::max(frameForNewChain, lastEndFrame_);
    e.anchored = true;
  }
  e.startFrame = framesAfterAnchor(startNs);
  e.endFrame = framesAfterAnchor(endNs);
  lastEndNs_ = endNs;
  lastEndFrame_ = e.endFrame;
  chained_ = true;
  return e;
}

// ---------------------------------------------------------------- renderer

SquareRenderer::SquareRenderer(double sampleRate, double highPassHz)
    : rate_(sampleRate), highPassHz_(highPassHz), highPass_(highPassHz > 0) {
  tones_.reserve(64);
  edges_.reserve(1024);
}

// A unit step smoothed by a Blackman-windowed sinc: the integral of the kernel
// from -K to u, for u from -K to K. The same for every renderer, and built
// when a renderer first needs it: a game that sounds no tone never pays for
// it (nor for the sine's code it runs).
const std::vector<float>& SquareRenderer::stepTable() {
  static const std::vector<float> table = [] {
    const int size = 2 * kStepHalfWidth * kStepResolution + 1;
    std::vector<double> kernel(size);
    for (int i = 0; i < size; ++i) {
      double u = static_cast<double>(i) / kStepResolution - kStepHalfWidth;
      double x = 2.0 * kStepCorner * u;
      double sinc = x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
      double w = 0.42 + 0.5 * std::cos(kPi * u / kStepHalfWidth) +
                 0.08 * std::cos(2.0 * kPi * u / kStepHalfWidth);
      kernel[i] = sinc * w;
    }
    std::vector<double> sum(size, 0.0);
    for (int i = 1; i < size; ++i) sum[i] = sum[i - 1] + 0.5 * (kernel[i - 1] + kernel[i]);
    std::vector<float> out(size);
    for (int i = 0; i < size; ++i) out[i] = static_cast<float>(sum[i] / sum[size - 1]);
    return out;
  }();
  return table;
}

float SquareRenderer::step(double x) const {
  if (x <= -kStepHalfWidth) return 0.0f;
  if (x >= kStepHalfWidth) return 1.0f;
  double pos = (x + kStepHalfWidth) * kStepResolution;
  auto i = static_cast<std::size_t>(pos);
  const std::vector<float>& table = *table_;
  if (i + 1 >= table.size()) return 1.0f;
  auto frac = static_cast<float>(pos - static_cast<double>(i));
  return table[i] + (table[i + 1] - table[i]) * frac;
}

double SquareRenderer::add(ToneEvent tone) {
  if (tone.anchored) {
    shift_ = 0;
    // A new chain waits for the tone before it to end, as a chain moved by a
    // late tone may still be sounding where this one was placed.
    if (!tones_.empty() && tones_.back().endFrame > tone.startFrame)
      shift_ = tones_.back().endFrame - tone.startFrame;
  }
  double start = tone.startFrame + shift_;
  // A step begins half its width before its edge: a tone that starts closer
  // to the next frame than that has lost the first part of its first step.
  const auto first = static_cast<double>(next_) + kStepHalfWidth - 1;
  double late = 0;
  if (start < first) {
    late = first - start;
    shift_ += late;
    start = first;
  }
  double length = tone.endFrame - tone.startFrame;
  if (!(length > 0)) return late;
  tone.startFrame = start;
  tone.endFrame = start + length;
  tones_.push_back(tone);
  return late;
}

void SquareRenderer::stop() {
  const auto now = static_cast<double>(next_);
  while (!tones_.empty() && tones_.back().startFrame >= now) tones_.pop_back();
  for (auto& t : tones_) t.endFrame = std::min(t.endFrame, now);
  shift_ = 0;
}

void SquareRenderer::collectEdges(double from, double to, std::vector<Edge>& edges,
                                  float& levelAtFrom) const {
  levelAtFrom = 0;
  edges.clear();
  for (const ToneEvent& t : tones_) {
    if (t.startFrame >= to) break;
    if (t.endFrame < from) continue;
    // Above the Nyquist limit a tone has no sound that can be sampled.
    if (!(2.0 * t.frequencyHz < rate_)) continue;
    ToneEdges te(t, rate_);
    std::int64_t j = te.countBefore(from);
    if (j > te.internal) j = te.internal;
    if (j % 2 == 1) levelAtFrom += 1.0f;
    for (; j < te.internal && te.at(j) < to; ++j)
      edges.push_back({te.at(j), j % 2 == 0 ? 1.0f : -1.0f});
    if (j == te.internal && te.internal % 2 == 1 && t.endFrame < to)
      edges.push_back({t.endFrame, -1.0f});
  }
}

void SquareRenderer::render(float* out, std::size_t n) {
  if (!table_) {
    table_ = &stepTable();
    if (highPass_) highPassCoefficient_ = std::exp(-2.0 * kPi * highPassHz_ / rate_);
  }
  const double first = static_cast<double>(next_);
  if (tones_.empty() && lastIn_ == 0.0f) {
    // Nothing sounds: only the filter's tail, if any, remains.
    float y = lastOut_;
    if (y == 0.0f) {
      std::fill(out, out + n, 0.0f);
      next_ += static_cast<std::int64_t>(n);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      y = static_cast<float>(highPassCoefficient_) * y;
      if (std::fabs(y) < 1e-6f) y = 0.0f;
      out[i] = y;
    }
    lastOut_ = y;
    next_ += static_cast<std::int64_t>(n);
    return;
  }

  float level = 0;
  collectEdges(first - kStepHalfWidth, first + static_cast<double>(n) + kStepHalfWidth, edges_,
               level);
  std::size_t settled = 0;  // edges whose step is complete
  for (std::size_t i = 0; i < n; ++i) {
    double x = first + static_cast<double>(i);
    while (settled < edges_.size() && edges_[settled].at <= x - kStepHalfWidth) {
      level += edges_[settled].delta;
      ++settled;
    }
    float v = level;
    for (std::size_t e = settled; e < edges_.size() && edges_[e].at < x + kStepHalfWidth; ++e)
      v += edges_[e].delta * step(x - edges_[e].at);
    if (highPass_) {
      float y = v - lastIn_ + static_cast<float>(highPassCoefficient_) * lastOut_;
      lastIn_ = v;
      lastOut_ = y;
      out[i] = y;
    } else {
      lastIn_ = v;
      out[i] = v;
    }
  }
  next_ += static_cast<std::int64_t>(n);
  // The speaker is back at rest once every tone is over and its last step done.
  const double done = static_cast<double>(next_) - kStepHalfWidth - 1;
  std::size_t over = 0;
  while (over < tones_.size() && tones_[over].endFrame < done) ++over;
  tones_.erase(tones_.begin(), tones_.begin() + static_cast<std::ptrdiff_t>(over));
  if (tones_.empty() && std::fabs(lastIn_) < 1e-6f) lastIn_ = 0.0f;
}

}  // namespace reelix
