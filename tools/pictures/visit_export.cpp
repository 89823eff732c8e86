// SPDX-License-Identifier: GPL-2.0-or-later
// A recorded visit (reelix --record) replayed on the headless host, for showing
// it without the game: the screen the replay ends on, the VGA picture as an
// animated PNG at the game's pace, and the speaker's tones as a WAV file,
// rendered as the game's speaker renders them.
//
//   visit_export RECORDING --screen             prints the screen it ends on
//   visit_export RECORDING --apng FILE [--scale N]
//   visit_export RECORDING --wav FILE
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "animation.h"
#include "app/recorded_play.h"
#include "devices/sdl/square_renderer.h"
#include "hosts/headless/headless_host.h"

namespace {

using namespace reelix;

// Keeps every screen shown, with the replay's time.
class Screens final : public Display {
 public:
  explicit Screens(HeadlessHost& host) : host_(host) {}
  const recording::Replayer* replayer = nullptr;
  std::vector<TimedScreen> shown;
  void present(const CellScreen& screen, CursorState cursor) override {
    host_.present(screen, cursor);
    shown.push_back({screen, cursor, replayer != nullptr ? replayer->now() : 0});
  }
  void bell() override { host_.bell(); }
  bool interactive() const override { return false; }

 private:
  HeadlessHost& host_;
};

void put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, unsigned v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// The tones through the speaker's own renderer, at the game's loudness
// (volume 35), 44.1 kHz mono, 16 bits.
std::string wavOf(const HeadlessHost& host, std::int64_t endNs) {
  constexpr double kRate = 44'100;
  constexpr float kGain = static_cast<float>(0.8 * 0.35 * 0.35 * 32767.0);
  ToneTimeline timeline(kRate);
  SquareRenderer renderer(kRate);
  const auto frameAt = [&](std::int64_t ns) {
    return static_cast<std::int64_t>(static_cast<double>(ns) * kRate / 1e9);
  };
  std::vector<std::int16_t> samples;
  std::vector<float> scratch;
  auto renderTo = [&](std::int64_t frame) {
    const std::int64_t n = frame - renderer.nextFrame();
    if (n <= 0) return;
    scratch.assign(static_cast<std::size_t>(n), 0.0f);
    renderer.render(scratch.data(), scratch.size());
    for (float s : scratch)
      samples.push_back(
          static_cast<std::int16_t>(std::lrint(std::clamp(s * kGain, -32768.0f, 32767.0f))));
  };
  std::size_t stop = 0;
  for (const HeadlessHost::ToneRecord& t : host.tones) {
    while (stop < host.stops.size() && host.stops[stop] <= t.start) {
      renderTo(frameAt(host.stops[stop++]));
      renderer.stop();
      timeline.stop();
    }
    // A tone is placed a little ahead of its start, as the device's callback
    // would be; the renderer draws whatever lies ahead of it.
    renderTo(std::max<std::int64_t>(frameAt(t.start) - 2 * SquareRenderer::kStepHalfWidth, 0));
    renderer.add(
        timeline.place(t.frequency, t.start, t.end, static_cast<double>(frameAt(t.start))));
  }
  renderTo(frameAt(endNs) + static_cast<std::int64_t>(kRate / 2));
  std::string out = "RIFF";
  const auto bytes = static_cast<unsigned>(samples.size() * 2);
  put32(out, 36 + bytes);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);
  put16(out, 1);
  put32(out, static_cast<unsigned>(kRate));
  put32(out, static_cast<unsigned>(kRate) * 2);
  put16(out, 2);
  put16(out, 16);
  out += "data";
  put32(out, bytes);
  for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = std::string("usage: ") + argv[0] +
                            " RECORDING (--screen | --apng FILE [--scale N] | --wav FILE)\n";
  if (argc < 3) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  std::string apng, wav;
  bool screen = false;
  int scale = 1;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--screen") {
      screen = true;
    } else if (a == "--apng" && i + 1 < argc) {
      apng = argv[++i];
    } else if (a == "--wav" && i + 1 < argc) {
      wav = argv[++i];
    } else if (a == "--scale" && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
    } else {
      scale = 0;
    }
  }
  if (scale < 1 || scale > 8) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && text.empty()) {
    std::fprintf(stderr, "visit_export: cannot read %s\n", argv[1]);
    return 1;
  }
  try {
    const recording::Recording rec = recording::readRecording(text);
    HeadlessHost host;
    Screens screens(host);
    const PlayBack b = playBack(rec, {screens, host, host}, {},
                                [&](const recording::Replayer& r) { screens.replayer = &r; });
    std::fprintf(stderr, "visit_export: %s: %s\n", argv[1], b.message.c_str());
    if (!b.whole) return 1;
    if (screen)
      for (int row = 1; row <= CellScreen::kRows; ++row)
        std::printf("%s\n", host.presented().rowText(row).c_str());
    auto write = [](const std::string& name, const std::string& bytes) {
      std::ofstream out(name, std::ios::binary | std::ios::trunc);
      out << bytes;
      if (!out.flush()) throw std::runtime_error("cannot write " + name);
    };
    // The last screen is held a second and a half.
    if (!apng.empty()) write(apng, animate(screens.shown, 0, b.endNs + 1'500'000'000, scale));
    if (!wav.empty()) write(wav, wavOf(host, b.endNs));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "visit_export: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
