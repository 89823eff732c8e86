// What the pixel screen's redrawing of changed cells saves: the time to bring
// the 720 x 400 picture up to date after a blink flip of the cabinet's marquee,
// after one changed cell, and when nothing changed, each against redrawing
// every cell in the same run (the peer).
// Usage: pixel_bench [rounds]   (default 2000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "cabinet/cabinet.h"
#include "console/console.h"
#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "pixel/pixel_screen.h"

using namespace reelix;

namespace {

// The median of `runs` timings of `rounds` calls, in nanoseconds a call.
double medianNs(int rounds, const std::function<void(int)>& step) {
  std::vector<double> runs;
  for (int run = 0; run < 7; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) step(i);
    const auto end = std::chrono::steady_clock::now();
    runs.push_back(std::chrono::duration<double, std::nano>(end - start).count() / rounds);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  HeadlessHost host;
  Console con(host.host());
  Game game(con);
  con.clearScreen();
  drawCabinet(game);
  const CellScreen cabinet = con.screen();
  CellScreen changed = cabinet;
  changed.at(20, 35) = Cell{'7', makeAttr(15, 0)};
  const vga::BlinkPhase on{true, true}, off{false, true};
  std::size_t rects = 0;

  // Every cell of the cabinet on another background: all 2000 cells differ.
  CellScreen other = cabinet;
  for (int r = 1; r <= CellScreen::kRows; ++r)
    for (int c = 1; c <= CellScreen::kCols; ++c) other.at(r, c).attr ^= 0x10;
  PixelScreen p;
  const double full = medianNs(
      rounds / 10 + 1, [&](int i) { rects += p.update(i % 2 ? cabinet : other, {}, on).size(); });
  p.update(cabinet, {}, on);
  const double flip =
      medianNs(rounds, [&](int i) { rects += p.update(cabinet, {}, i % 2 ? on : off).size(); });
  p.update(cabinet, {}, on);
  const double cell =
      medianNs(rounds, [&](int i) { rects += p.update(i % 2 ? cabinet : changed, {}, on).size(); });
  const double same = medianNs(rounds, [&](int) { rects += p.update(cabinet, {}, on).size(); });

  std::printf("pixel screen, the cabinet (35 blinking cells of 2000), median of 7 runs\n");
  std::printf("%-32s %10s %12s\n", "", "us a call", "of the whole");
  std::printf("%-32s %10.2f %11.1f%%\n", "every cell changed (the peer)", full / 1e3, 100.0);
  std::printf("%-32s %10.2f %11.1f%%\n", "blink flip", flip / 1e3, 100.0 * flip / full);
  std::printf("%-32s %10.2f %11.1f%%\n", "one cell changed", cell / 1e3, 100.0 * cell / full);
  std::printf("%-32s %10.2f %11.1f%%\n", "nothing changed", same / 1e3, 100.0 * same / full);
  return rects == 0 ? 1 : 0;
}
