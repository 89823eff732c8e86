// The slot machine drawn on the screen, and its coin and arm effects.
#pragma once

namespace reelix {

struct Game;

void drawCabinet(Game& game);
// The light bar near the foot of the cabinet, in the current colour: steady
// light blue as drawn, blinking while a win is celebrated.
void drawLightBar(Game& game);
void coinSounds(Game& game);
void armPull(Game& game);

}  // namespace reelix
