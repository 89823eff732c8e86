// The game: one visit record worked on through the console layer.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "game/game_state.h"
#include "machine/reels.h"
#include "machine/symbol_set.h"

namespace reelix {

// Everything that belongs to one visit and goes back to zero with it.
struct Visit {
  GameState state;
  SymbolSet symbols;
  ReelStrips strips;
  std::array<ReelWindow, 3> windows;
  std::int16_t payMultiplier = 0;
  float payout = 0;
};

struct Game {
  explicit Game(Console& c) : console(c) {}
  Console& console;
  Visit visit;
  GameState& state() { return visit.state; }
};

// Thrown by resetVisit: unwinds whatever screen was under way back to the top
// of the program, where the entrance starts again.
struct VisitAbandoned {};

// The whole program: visits until the player leaves; returns the exit status.
int runProgram(Console& console);
// Program start of one visit: entrance, reels, device, rounds. Never returns.
void playVisit(Game& game);
[[noreturn]] void playRounds(Game& game);
[[noreturn]] void resetVisit(Game& game);
void waitTick(Game& game);
void flushKeys(Game& game);

}  // namespace reelix
