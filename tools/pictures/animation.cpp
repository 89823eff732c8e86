#include "animation.h"

#include <algorithm>

#include "pixel/pixel_screen.h"
#include "png_writer.h"

namespace reelix {

namespace {

PixelRect around(const PixelRect& a, const PixelRect& b) {
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x,
          std::max(a.y + a.height, b.y + b.height) - y};
}

// Viewers show frames shorter than this for much longer, slowing the whole.
constexpr int kShortestFrameMs = 20;

}  // namespace

std::string animate(const std::vector<TimedScreen>& shots, std::int64_t start, std::int64_t end,
                    int scale) {
  PixelScreen pixels;
  std::vector<png::Frame> frames;
  auto ms = [](std::int64_t ns) { return static_cast<int>((ns + 500'000) / 1'000'000); };
  // Times on the animation's own clock, which starts at `start`.
  std::int64_t t = start;
  std::size_t i = 0;
  PixelRect pending;  // changes still to show; none when empty
  while (t < end) {
    while (i + 1 < shots.size() && shots[i + 1].ns <= t) ++i;
    const TimedScreen& shot = shots[i];
    const std::vector<PixelRect>& changed =
        pixels.update(shot.screen, shot.cursor, vga::blinkPhaseAt(t));
    std::int64_t next = pixels.nextChangeNs(t).value_or(end);
    if (i + 1 < shots.size()) next = std::min(next, shots[i + 1].ns);
    next = std::min(next, end);
    const int delay = ms(next - start) - ms(t - start);
    if (frames.empty()) {
      frames.push_back({png::crop(pixels.rgba(), PixelScreen::kStride, 0, 0, PixelScreen::kWidth,
                                  PixelScreen::kHeight, scale),
                        delay});
    } else if (!changed.empty() || pending.width > 0) {
      // Only the part that changed: the rectangle around every cell drawn again.
      PixelRect r = pending.width > 0 ? pending : changed.front();
      for (const PixelRect& c : changed) r = around(r, c);
      if (delay < kShortestFrameMs && next < end) {
        // Too short for a viewer to keep to: shown with the next change.
        pending = r;
        frames.back().delayMs += delay;
      } else {
        frames.push_back(
            {png::crop(pixels.rgba(), PixelScreen::kStride, r.x, r.y, r.width, r.height, scale),
             delay, r.x * scale, r.y * scale});
        pending = PixelRect{};
      }
    } else {
      frames.back().delayMs += delay;
    }
    t = next;
  }
  return png::encodeAnimated(frames);
}

}  // namespace reelix
