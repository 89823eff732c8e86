// The one record of a visit to a slot machine.
#pragma once

#include <cstdint>
#include <string>

namespace reelix {

// The player's device, as GameState::device holds it once chosen.
inline constexpr std::int16_t kKeyboard = 1;
inline constexpr std::int16_t kJoystick = 2;

struct GameState {
  float money = 0;       // dollars, single precision
  float coinValue = 0;   // 0.05, 0.10, 0.25 or 1.00
  float startMoney = 0;  // the money brought, after clamping
  std::int16_t plays = 0;
  std::int16_t device = 0;  // 1 keyboard, 2 joystick, 0 until chosen
  std::int16_t keyCode = 0;
  std::string lastKey;
  std::int16_t speechOff = 0;  // 0 messages through the channel, 1 direct
  std::int16_t lastRemark = 0;
  std::string startTime;  // HH:MM:SS
  std::string quitTime;
  std::int16_t triggerPressed = 0;
  std::int16_t pullThreshold = 0;
  std::int16_t limitThreshold = 0;
  std::string message1;
  std::string message2;
};

}  // namespace reelix
