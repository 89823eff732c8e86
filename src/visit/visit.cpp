#include "visit/visit.h"

namespace reelix {

void waitTick(Game& game) {
  Console& con = game.console;
  const float start = con.clockSeconds();
  for (;;) {
    const float now = con.clockSeconds();
    // A reading below the start means the clock has passed midnight.
    if (now - start > 0.01f || now < start) return;
  }
}

void flushKeys(Game& game) {
  GameState& s = game.state();
  for (int i = 0; i < 26; ++i) s.lastKey = game.console.pollKey();
  s.lastKey.clear();
  s.keyCode = 0;
}

void resetVisit(Game& game) {
  game.console.resetProgram();
  game.visit = Visit{};
  throw VisitAbandoned{};
}

}  // namespace reelix
