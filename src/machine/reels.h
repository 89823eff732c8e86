// The three reels: strips of 30 symbols, their windows, and the spin.
#pragma once

#include "machine/records.h"

namespace reelix {

struct Game;

void setUpReels(Game& game);
void buildReelStrips(Game& game);
void stepReel(Game& game, int reel);
void spinReels(Game& game);

}  // namespace reelix
