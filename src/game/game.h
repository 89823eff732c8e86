// The game flow: the visits of one run, and the round loop at the machine.
#pragma once

#include "console/console.h"
#include "game/visit.h"

namespace reelix {

// The whole program: visits until the player leaves; returns the exit status.
int runProgram(Console& console);
// Program start of one visit: entrance, reels, device, rounds. Never returns.
void playVisit(Game& game);
[[noreturn]] void playRounds(Game& game);

}  // namespace reelix
