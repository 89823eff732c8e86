// A game pad's or joystick's vertical axis as the game's stick reading, the
// same for every host that has one.
#pragma once

#include <algorithm>

namespace reelix {

// Values of the axis this close to the centre count as the centre, so that a
// pad resting a little off centre still rests at 100.
inline constexpr int kStickDeadZone = 8000;

// The reading for an axis value (-32768 forward to 32767 back): the stick at
// rest reads 100 and fully back 200, as an analogue port reads twice its
// centre when pulled fully back.
constexpr int stickReadingOf(int axisValue) {
  constexpr int kLive = 32768 - kStickDeadZone;
  const int v = axisValue;
  if (v >= -kStickDeadZone && v <= kStickDeadZone) return 100;
  if (v > 0) return 100 + ((v - kStickDeadZone) * 100 + kLive / 2) / kLive;
  return std::max(0, 100 - ((-v - kStickDeadZone) * 100 + kLive / 2) / kLive);
}

}  // namespace reelix
