// The joystick's trigger events: per button, off or on with the game's
// handler, and the latch that holds a press until the game can take it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "console/host.h"

namespace reelix {

// Events 0, 2, 4 and 6 stand for button 1 of joystick A, button 1 of B,
// button 2 of A and button 2 of B. The buttons are looked at once a timer
// tick, and only while an event is on: a press made while every event is off
// is never delivered, and turning an event on forgets the presses before it.
class TriggerEvents {
 public:
  TriggerEvents(Clock& clock, Joystick& joystick) : clock_(clock), joystick_(joystick) {}

  static bool valid(int event) { return event >= 0 && event <= 6 && event % 2 == 0; }

  // Turns a valid event on or off.
  void set(int event, bool on);
  void setHandler(int event, std::function<void()> handler);
  // Every event off, with no handler.
  void reset();
  bool anyOn() const { return on_ != 0; }

  // Called between two steps of the game: looks at the buttons when a tick
  // has begun since the last look, and runs the handler of every event that
  // is on and whose button was seen pressed. True when a handler ran.
  bool service();

 private:
  Clock& clock_;
  Joystick& joystick_;
  std::int64_t lastTick_ = -1;
  std::uint8_t on_ = 0;
  std::uint8_t latch_ = 0;
  std::array<std::function<void()>, 4> handler_;
};

}  // namespace reelix
