// The controls: the keyboard and the joystick at the machine.
// The device choice, the stick's calibration, and the coin and pull prompts.
#pragma once

#include <cstdint>

namespace reelix {

struct Game;

struct StickThresholds {
  std::int16_t pull;
  std::int16_t limit;
};
// The thresholds for a rest reading of the stick.
StickThresholds thresholdsFor(std::int16_t restY);

void chooseDevice(Game& game);
void insertCoinByKey(Game& game);
void insertCoinByStick(Game& game);
void pullArmByKey(Game& game);
void pullArmByStick(Game& game);
void onTrigger(Game& game);

}  // namespace reelix
