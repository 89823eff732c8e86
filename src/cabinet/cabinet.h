// The slot machine drawn on the screen, and its coin and arm effects.
#pragma once

namespace reelix {

struct Game;

void drawCabinet(Game& game);
void coinSounds(Game& game);
void armPull(Game& game);

}  // namespace reelix
