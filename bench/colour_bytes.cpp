// Bytes that 24-bit colour costs on the terminal: the same visit drawn by two
// frame writers side by side, one with the 16 indexed colours (the peer) and
// one with the VGA's values in SGR 38;2 and 48;2, on the scripted visit of the
// headless host (a nickel machine, $5, rounds from the keyboard); every frame the terminal host
// would send is counted: one at every wait of the game and one at every software blink flip in
// between. Usage: colour_bytes_bench [spins]   (default 50)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "hosts/terminal/frame_writer.h"
#include "scripted_visit.h"

using namespace reelix;
namespace fs = std::filesystem;

namespace {

bool anyBlinking(const CellScreen& s) {
  for (int r = 1; r <= CellScreen::kRows; ++r)
    for (int c = 1; c <= CellScreen::kCols; ++c)
      if (attrBlink(s.at(r, c).attr)) return true;
  return false;
}

// Draws every presented screen through both writers, as the terminal host does.
class TwoWriters final : public Display {
 public:
  TwoWriters(HeadlessHost& host, TerminalCaps caps)
      : host_(host), indexed_(caps), rgb_(rgbOf(caps)) {}

  void present(const CellScreen& screen, CursorState cursor) override {
    const std::int64_t now = host_.now();
    const std::int64_t phase = FrameWriter::kBlinkPhaseNs;
    // The blink flips while the game waited, on the screen as it stood.
    if (started_ && anyBlinking(last_)) {
      for (std::int64_t p = lastNs_ / phase + 1; p <= now / phase; ++p) draw(last_, lastCursor_, p);
    }
    draw(screen, cursor, now / phase);
    last_ = screen;
    lastCursor_ = cursor;
    lastNs_ = now;
    started_ = true;
    host_.present(screen, cursor);
  }
  void bell() override { host_.bell(); }
  bool interactive() const override { return true; }

  std::size_t indexedBytes = 0, rgbBytes = 0;
  int frames = 0;

 private:
  static TerminalCaps rgbOf(TerminalCaps caps) {
    caps.trueColour = true;
    return caps;
  }
  void draw(const CellScreen& s, CursorState c, std::int64_t phase) {
    const bool on = phase % 2 == 0;
    const std::size_t a = indexed_.frame(s, c, on).size();
    const std::size_t b = rgb_.frame(s, c, on).size();
    indexedBytes += a;
    rgbBytes += b;
    if (a + b > 0) ++frames;
  }

  HeadlessHost& host_;
  FrameWriter indexed_, rgb_;
  CellScreen last_;
  CursorState lastCursor_;
  std::int64_t lastNs_ = 0;
  bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const int spins = argc > 1 ? std::atoi(argv[1]) : 50;
  const fs::path wheel = argc > 2 ? argv[2] : "sltwheel.dat";

  // xterm-256color as terminfo describes it.
  TerminalCaps caps;
  caps.colours = 256;
  caps.backColourErase = true;
  ScriptedVisit visit;
  TwoWriters writers(visit.host, caps);
  std::size_t cabinetIndexed = 0, cabinetRgb = 0, atIndexed = 0, atRgb = 0;
  int atFrames = 0;
  visit.atCoinPrompt = [&](int coinPrompt) {
    if (coinPrompt == 1) {
      // The door, the cabinet and the device question: the first full screens.
      cabinetIndexed = writers.indexedBytes;
      cabinetRgb = writers.rgbBytes;
      atIndexed = writers.indexedBytes;
      atRgb = writers.rgbBytes;
      atFrames = writers.frames;
    }
    return coinPrompt <= spins;
  };
  try {
    visit.run(wheel, &writers);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "colour_bytes_bench: %s\n", e.what());
    return 1;
  }
  const double n = spins;
  const double perIndexed = static_cast<double>(writers.indexedBytes - atIndexed) / n;
  const double perRgb = static_cast<double>(writers.rgbBytes - atRgb) / n;
  std::printf("%d spins at a nickel machine, TERM=xterm-256color, software blink\n", spins);
  std::printf("%-36s %12s %12s %10s\n", "", "16 colours", "24-bit", "extra");
  std::printf("%-36s %12zu %12zu %9.1f%%\n", "start to the first coin prompt", cabinetIndexed,
              cabinetRgb,
              100.0 * (static_cast<double>(cabinetRgb) / static_cast<double>(cabinetIndexed) - 1));
  std::printf("%-36s %12.0f %12.0f %9.1f%%\n", "per spin, coin to coin (bytes)", perIndexed, perRgb,
              100.0 * (perRgb / perIndexed - 1));
  std::printf("%-36s %12.0f\n", "  extra bytes per spin", perRgb - perIndexed);
  std::printf("%-36s %12.1f\n", "  frames per spin", (writers.frames - atFrames) / n);
  return 0;
}
