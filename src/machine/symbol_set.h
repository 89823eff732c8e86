// The six symbol names of the reels, read from the wheel file at every visit.
#pragma once

#include "visit/records.h"

namespace reelix {

struct Game;

// Reads sltwheel.dat from the current directory into the visit's symbol set.
// A missing or short file is fatal.
void loadSymbolSet(Game& game);

}  // namespace reelix
