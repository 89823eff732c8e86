/*
 * Turns joystick buttons into handler calls. Once a timer tick, service gathers pressed and held
 * buttons into latch_, then runs the handlers whose latch and on bits are both set. Event numbers
 * are even, so event / 2 gives both the bit and the handler's place: event 4 is bit 2.
 */
#include "console/trigger_events.h"

#include "console/pc_clock.h"

namespace reelix {

void TriggerEvents::set(int event, bool on) {
  auto bit = static_cast<std::uint8_t>(1u << (event / 2));
  if (on) {
    // The first look at the buttons is at the next tick.
    if (on_ == 0) lastTick_ = pcclock::tickAt(clock_.timeOfDayNs());
    // Turning an event on forgets any earlier press of its button.
    Joystick::Buttons b = joystick_.takeButtons();
    // takeButtons hands over the presses of all buttons together, so those of the other events
    // that are on are kept here or they would be lost.
    latch_ = static_cast<std::uint8_t>((latch_ | (b.pressed & on_)) & ~bit);
    on_ |= bit;
  } else {
    on_ = static_cast<std::uint8_t>(on_ & ~bit);
    latch_ = static_cast<std::uint8_t>(latch_ & ~bit);
  }
}

void TriggerEvents::setHandler(int event, std::function<void()> handler) {
  handler_[event / 2] = std::move(handler);
}

void TriggerEvents::reset() {
  on_ = 0;
  latch_ = 0;
  for (auto& h : handler_) h = nullptr;
}

bool TriggerEvents::service() {
  if (on_ != 0) {
    std::int64_t tick = pcclock::tickAt(clock_.timeOfDayNs());
    if (tick != lastTick_) {
      lastTick_ = tick;
      Joystick::Buttons b = joystick_.takeButtons();
      latch_ |= static_cast<std::uint8_t>((b.pressed | b.held) & on_);
    }
  }
  bool ran = false;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t bit = static_cast<std::uint8_t>(1u << i);
    // on_ is read again for each button because a handler that just ran may have turned a later
    // event off.
    if ((latch_ & bit) && (on_ & bit) && handler_[i]) {
      latch_ = static_cast<std::uint8_t>(latch_ & ~bit);
      // Copied, since the handler may call setHandler or reset and so replace the function while
      // it runs.
      auto handler = handler_[i];
      handler();
      ran = true;
    }
  }
  return ran;
}

}  // namespace reelix
