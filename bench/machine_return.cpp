// The return to the player: what the pay table and the strip composition give
// exactly, and what a million spins of the machine on the headless host pay.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "cabinet/channels.h"
#include "console/console.h"
#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "machine/payout.h"
#include "machine/reels.h"

using namespace reelix;

namespace {

// Symbols of each index on every strip, out of 30.
constexpr int kOnStrip[6] = {7, 1, 4, 5, 6, 7};

}  // namespace

int main(int argc, char** argv) {
  const long spins = argc > 1 ? std::atol(argv[1]) : 1'000'000;
  const long spinsPerVisit = 1000;

  // Exact: every reel stops on each of its 30 positions alike, the reels apart.
  std::int64_t paid = 0, paidSquared = 0;
  std::map<int, std::int64_t> ways;
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 6; ++b)
      for (int c = 0; c < 6; ++c) {
        const std::int64_t n = std::int64_t{kOnStrip[a]} * kOnStrip[b] * kOnStrip[c];
        const int m = payMultiplierFor(a, b, c);
        paid += n * m;
        paidSquared += n * m * m;
        ways[m] += n;
      }
  const double exact = paid / 27000.0;
  const double sd = std::sqrt(paidSquared / 27000.0 - exact * exact);
  std::printf("exact return per coin: %lld/27000 = %.8f (sd per spin %.4f)\n",
              static_cast<long long>(paid), exact, sd);

  HeadlessHost h;
  h.timeLimitNs = std::numeric_limits<std::int64_t>::max();
  Console con(h.host());
  Game g(con);
  for (int i = 0; i < 6; ++i) g.visit.symbols.names[i] = "SYMBOL" + std::to_string(i);
  openConsoleChannel(g);
  g.state().coinValue = 1.0f;

  std::map<int, long> seen;
  std::int64_t won = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < spins; ++i) {
    if (i % spinsPerVisit == 0) {
      g.visit.strips = {};
      g.state().lastRemark = 0;
      setUpReels(g);
    }
    // As the round loop does before every pull.
    con.reseedRandom(static_cast<double>(con.clockSeconds()));
    spinReels(g);
    settleRound(g);
    won += g.visit.payMultiplier;
    ++seen[g.visit.payMultiplier];
    h.tones.clear();
    h.consoleText.clear();
    h.utterances.clear();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double measured = static_cast<double>(won) / static_cast<double>(spins);
  std::printf(
      "measured over %ld spins: %lld coins won, %.6f per coin (exact %+.6f, %.1f standard "
      "errors)\n",
      spins, static_cast<long long>(won), measured, measured - exact,
      (measured - exact) / (sd / std::sqrt(static_cast<double>(spins))));
  std::printf("time: %.2f s wall, %.1f us per spin; %.1f days of virtual time\n", seconds,
              seconds * 1e6 / static_cast<double>(spins), h.now() / 86400e9);
  std::printf("pays  expected share  measured share\n");
  for (const auto& [m, n] : ways)
    std::printf("%4d  %14.6f  %14.6f\n", m, n / 27000.0,
                static_cast<double>(seen[m]) / static_cast<double>(spins));
  return 0;
}
