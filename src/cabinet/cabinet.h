// The cabinet: the drawn machine, its coin and arm effects, the message routes.
// This header draws and animates; the routes and the speech switch are in
// channels.h, the screen regions that other rooms share in regions.h.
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
