/*
 * Turns steady-clock nanoseconds into video frames and back, and derives from them the blink
 * phases and the times of the next flips. The two conversions round in opposite directions, so
 * that a flip time always falls in the new phase.
 */
#include "pixel/vga.h"

namespace reelix::vga {
namespace {

// One frame lasts 900 * 449 / 28,322,000 s = kSpanNs / kSpanFrames ns exactly.
// Times are split into whole spans so that nothing overflows.
constexpr std::int64_t kSpanFrames = 14'161;
constexpr std::int64_t kSpanNs = 202'050'000'000;

// Rounds towards minus infinity, so negative times keep phases of full length: -1 / 16 gives -1,
// not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t nextMultipleFrame(std::int64_t ns, int framesPerPhase) {
  return frameStartNs((floorDiv(frameAt(ns), framesPerPhase) + 1) * framesPerPhase);
}

}  // namespace

std::int64_t frameAt(std::int64_t ns) {
  const std::int64_t spans = floorDiv(ns, kSpanNs);
  const std::int64_t rest = ns - spans * kSpanNs;
  return spans * kSpanFrames + rest * kSpanFrames / kSpanNs;
}

std::int64_t frameStartNs(std::int64_t frame) {
  const std::int64_t spans = floorDiv(frame, kSpanFrames);
  const std::int64_t rest = frame - spans * kSpanFrames;
  // Rounds up: frame 1 starts at 14,268,061 ns, as at 14,268,060 frameAt still gives 0.
  return spans * kSpanNs + (rest * kSpanNs + kSpanFrames - 1) / kSpanFrames;
}

BlinkPhase blinkPhaseAt(std::int64_t ns) {
  const std::int64_t frame = frameAt(ns);
  return {floorDiv(frame, kTextBlinkFrames) % 2 == 0, floorDiv(frame, kCursorBlinkFrames) % 2 == 0};
}

std::int64_t nextTextFlipNs(std::int64_t ns) {
  return nextMultipleFrame(ns, kTextBlinkFrames);
}

std::int64_t nextCursorFlipNs(std::int64_t ns) {
  return nextMultipleFrame(ns, kCursorBlinkFrames);
}

}  // namespace reelix::vga
