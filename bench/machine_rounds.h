// The machine playing rounds by itself on the headless host, whose virtual
// clock jumps over every tick wait: the game's own set-up, spin and settlement,
// with fresh reels at each visit of a thousand rounds, reseeded from the clock
// before every pull as the round loop does. Header only, for the benchmarks.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "cabinet/channels.h"
#include "console/console.h"
#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "machine/payout.h"
#include "machine/reels.h"

namespace reelix::bench {

// Symbols of each index on every strip, out of 30: one top prize, then 4, 5,
// 6 and 7 of indices 2 to 5, 7 losers.
constexpr int kOnStrip[6] = {7, 1, 4, 5, 6, 7};

class MachineRounds {
 public:
  static constexpr long kRoundsPerVisit = 1000;

  MachineRounds() {
    host_.timeLimitNs = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < 6; ++i) game_.visit.symbols.names[i] = "SYMBOL" + std::to_string(i);
    openConsoleChannel(game_);
    game_.state().coinValue = 1.0f;
  }

  // Plays the round of this number and returns what it paid, in coins.
  int play(long round) {
    if (round % kRoundsPerVisit == 0) {
      game_.visit.strips = {};
      game_.state().lastRemark = 0;
      setUpReels(game_);
    }
    console_.reseedRandom(static_cast<double>(console_.clockSeconds()));
    spinReels(game_);
    settleRound(game_);
    host_.tones.clear();
    host_.consoleText.clear();
    host_.utterances.clear();
    return game_.visit.payMultiplier;
  }

  // The virtual time played so far, in nanoseconds.
  std::int64_t now() const { return host_.now(); }

 private:
  HeadlessHost host_;
  Console console_{host_.host()};
  Game game_{console_};
};

}  // namespace reelix::bench
