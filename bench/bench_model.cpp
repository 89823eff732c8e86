// How fast the slot machine model plays rounds by itself: the generator, the
// reel strips and the pay table, with no screen, clock or tones. This is the
// speed that bounds a payback study. The model's results are first checked,
// round by round, against the game's own spin on the headless host.
//
// Usage: bench_model [rounds] [runs]
// Prints one line of key=value pairs per run, then a summary line.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cabinet/channels.h"
#include "console/console.h"
#include "console/generator.h"
#include "hosts/headless/headless_host.h"
#include "game/game.h"
#include "machine/payout.h"
#include "machine/reels.h"

using namespace reelix;

namespace {

constexpr long kRoundsPerVisit = 1000;
// A round lasts about 126 timer ticks (6.9 s); the clock readings used as seeds
// step by that much from one round to the next.
constexpr double kSecondsPerRound = 126 * 65536.0 / 1193180.0;

int drawBelow(Generator& g, int n) {
  return static_cast<int>(std::floor(static_cast<double>(g.next()) * n));
}

// The pay-line positions of the three reels; a reel stepped n times moves on n.
struct Model {
  ReelStrips strips;
  std::array<int, 3> payLine{};

  // One spin as the game draws it, and what it pays in coins.
  int spin(Generator& g) {
    const int first = drawBelow(g, 30) + 30;
    const int second = drawBelow(g, 30) + 20;
    const int third = drawBelow(g, 30) + 10;
    const int steps[3] = {first, first + second, first + second + third};
    for (int r = 0; r < 3; ++r) payLine[r] = (payLine[r] - 1 + steps[r]) % kStripLength + 1;
    return payMultiplierFor(strips.at(1, payLine[0]), strips.at(2, payLine[1]),
                            strips.at(3, payLine[2]));
  }
};

// A new visit's strips, built by the game's own code on the headless host.
struct StripMaker {
  HeadlessHost host;
  Console console{host.host()};
  Game game{console};

  StripMaker() { host.timeLimitNs = std::numeric_limits<std::int64_t>::max(); }

  Model make(double seed, Generator& g) {
    console.reseedRandom(seed);
    buildReelStrips(game);
    g.setState(console.generator().state());
    Model m;
    m.strips = game.visit.strips;
    // setUpReels leaves every pay line on position 30.
    m.payLine = {30, 30, 30};
    return m;
  }
};

// The model against spinReels and settleRound on the headless host, with the
// same strips and seeds. Returns the number of rounds that differ.
long crossCheck(long rounds) {
  HeadlessHost h;
  h.timeLimitNs = std::numeric_limits<std::int64_t>::max();
  Console con(h.host());
  Game game(con);
  for (int i = 0; i < 6; ++i) game.visit.symbols.names[i] = "SYMBOL" + std::to_string(i);
  openConsoleChannel(game);
  game.state().coinValue = 1.0f;
  con.reseedRandom(1234.5);
  setUpReels(game);

  Model m;
  m.strips = game.visit.strips;
  m.payLine = {game.visit.windows[0].payLine, game.visit.windows[1].payLine,
               game.visit.windows[2].payLine};
  Generator g;
  long differ = 0;
  double seed = 40000.0;
  for (long i = 0; i < rounds; ++i, seed += kSecondsPerRound) {
    const double s = std::round(seed * 100) / 100;
    // Reseeding keeps the low 8 bits of the state: start from the game's.
    g.setState(con.generator().state());
    g.reseed(s);
    const int modelPays = m.spin(g);
    con.reseedRandom(s);
    spinReels(game);
    settleRound(game);
    if (modelPays != game.visit.payMultiplier) ++differ;
    h.tones.clear();
    h.consoleText.clear();
    h.utterances.clear();
  }
  return differ;
}

}  // namespace

int main(int argc, char** argv) {
  const long rounds = argc > 1 ? std::atol(argv[1]) : 10'000'000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

  const long checked = 20'000;
  const long differ = crossCheck(checked);
  std::printf("crosscheck rounds=%ld differ=%ld\n", checked, differ);

  StripMaker maker;
  std::vector<double> rates;
  for (int run = 0; run < runs; ++run) {
    Generator g;
    Model m;
    std::int64_t won = 0;
    double seed = 30000.0 + run;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < rounds; ++i, seed += kSecondsPerRound) {
      if (i % kRoundsPerVisit == 0) m = maker.make(seed, g);
      // As the round loop does before every pull: reseed from the clock.
      g.reseed(std::round(seed * 100) / 100);
      won += m.spin(g);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rates.push_back(static_cast<double>(rounds) / seconds);
    std::printf("run=%d rounds=%ld seconds=%.3f rounds_per_s=%.0f return=%.6f\n", run, rounds,
                seconds, rates.back(), static_cast<double>(won) / static_cast<double>(rounds));
  }
  std::sort(rates.begin(), rates.end());
  std::printf("median_rounds_per_s=%.0f\n", rates[rates.size() / 2]);
  return differ == 0 ? 0 : 1;
}
