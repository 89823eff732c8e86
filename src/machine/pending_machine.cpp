// Placeholders until the slot machine is built; the machine's own sources replace this file.
#include <stdexcept>

#include "game/game.h"
#include "machine/payout.h"

namespace reelix {
// These share their signatures with the functions in reels.cpp and payout.cpp, so linking both
// into one program would define them twice.
void setUpReels(Game&) { throw std::logic_error("setUpReels is not built yet"); }
void buildReelStrips(Game&) { throw std::logic_error("buildReelStrips is not built yet"); }
void stepReel(Game&, int) { throw std::logic_error("stepReel is not built yet"); }
void spinReels(Game&) { throw std::logic_error("spinReels is not built yet"); }
int payMultiplierFor(int, int, int) { throw std::logic_error("payMultiplierFor is not built yet"); }
// Twelve pairs of empty views. The extern declaration in payout.h gives this const external
// linkage; without that include it would be local to this source.
const std::array<LosingRemark, 12> kLosingRemarks{};
void settleRound(Game&) { throw std::logic_error("settleRound is not built yet"); }
void celebrateWin(Game&) { throw std::logic_error("celebrateWin is not built yet"); }
void showLosingRemark(Game&) { throw std::logic_error("showLosingRemark is not built yet"); }
}  // namespace reelix
