// The return to the player: what the pay table and the strip composition give
// exactly, and what a million spins of the machine on the headless host pay.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "machine/payout.h"
#include "machine_rounds.h"

using namespace reelix;
using bench::kOnStrip;

int main(int argc, char** argv) {
  const long spins = argc > 1 ? std::atol(argv[1]) : 1'000'000;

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

  bench::MachineRounds machine;
  std::map<int, long> seen;
  std::int64_t won = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < spins; ++i) {
    const int pays = machine.play(i);
    won += pays;
    ++seen[pays];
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
              seconds * 1e6 / static_cast<double>(spins), machine.now() / 86400e9);
  std::printf("pays  expected share  measured share\n");
  for (const auto& [m, n] : ways)
    std::printf("%4d  %14.6f  %14.6f\n", m, n / 27000.0,
                static_cast<double>(seen[m]) / static_cast<double>(spins));
  return 0;
}
