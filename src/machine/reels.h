// The slot machine: the wheel file and its symbols (symbol_set.h), reels and
// spin (here), payouts and remarks (payout.h), on the visit's records.
// The three reels: strips of 30 symbols, their windows, and the spin.
#pragma once

#include "visit/records.h"

namespace reelix {

struct Game;

void setUpReels(Game& game);
void buildReelStrips(Game& game);
void stepReel(Game& game, int reel);
void spinReels(Game& game);

}  // namespace reelix
