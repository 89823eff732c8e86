// The game flow: the visits of one run, their records, the door and the summary.
// This header has the program and the round loop; the visit's records and
// shared helpers are in visit.h, the door in entrance.h, the summary in
// summary.h.
#pragma once

#include "console/console.h"
#include "visit/visit.h"

namespace reelix {

// The whole program: visits until the player leaves; returns the exit status.
int runProgram(Console& console);
// Program start of one visit: entrance, reels, device, rounds. Never returns.
void playVisit(Game& game);
[[noreturn]] void playRounds(Game& game);

}  // namespace reelix
