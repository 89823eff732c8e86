// Placeholders until the round loop is built; its own sources replace this file.
#include <stdexcept>

#include "game/game.h"

namespace reelix {
int runProgram(Console&) { throw std::logic_error("runProgram is not built yet"); }
void playVisit(Game&) { throw std::logic_error("playVisit is not built yet"); }
void playRounds(Game&) { throw std::logic_error("playRounds is not built yet"); }
void resetVisit(Game&) { throw std::logic_error("resetVisit is not built yet"); }
}  // namespace reelix
