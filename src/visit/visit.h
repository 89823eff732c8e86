// The visit: GameState and the other per-visit records, and the helpers every
// room of the game shares (waitTick, flushKeys, resetVisit).
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "visit/game_state.h"
#include "visit/records.h"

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

// Waits until the clock has moved on by a tick.
void waitTick(Game& game);
// Drains the keyboard: 26 key reads, then lastKey empty and keyCode 0.
void flushKeys(Game& game);
// Closes every file, brings every record of the visit back to zero and starts
// a new visit at the door.
[[noreturn]] void resetVisit(Game& game);

}  // namespace reelix
