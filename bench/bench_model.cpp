// How fast the shipped machine plays rounds by itself: the game's own spin and
// settlement (spinReels, settleRound, and setUpReels at each visit of a
// thousand rounds) on the headless host, whose virtual clock jumps over every
// tick wait. This is the speed that bounds a payback study. What the rounds
// paid is set beside the exact return of the machine's pay table over the
// strips' make-up.
//
// Usage: bench_model [rounds] [runs]
// Prints a line per run on standard error, and one JSON object on standard
// output.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_json.h"
#include "machine/payout.h"
#include "machine_rounds.h"

using namespace reelix;
using bench::kOnStrip;

int main(int argc, char** argv) {
  const long rounds = argc > 1 ? std::atol(argv[1]) : 50'000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

  // The exact return of a coin, each reel stopping on each of its 30 places
  // alike.
  std::int64_t paid = 0;
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 6; ++b)
      for (int c = 0; c < 6; ++c)
        paid += std::int64_t{kOnStrip[a]} * kOnStrip[b] * kOnStrip[c] * payMultiplierFor(a, b, c);
  const double exact = static_cast<double>(paid) / 27000.0;

  bench::MachineRounds machine;
  std::vector<double> rates;
  std::int64_t won = 0, played = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < rounds; ++i) won += machine.play(i);
    played += rounds;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rates.push_back(static_cast<double>(rounds) / seconds);
    std::fprintf(stderr, "run %d: %ld rounds in %.3f s, %.0f rounds/s\n", run, rounds, seconds,
                 rates.back());
  }
  const double measured = static_cast<double>(won) / static_cast<double>(played);
  bench::JsonOut out;
  out.number("rounds_per_run", static_cast<double>(rounds));
  out.numbers("rounds_per_s", rates);
  out.number("exact_return", exact);
  out.number("measured_return", measured);
  // One spin's pay has a standard deviation of about 4.08 coins.
  out.number("return_standard_errors",
             (measured - exact) / (4.0836 / std::sqrt(static_cast<double>(played))));
  out.print();
  return 0;
}
