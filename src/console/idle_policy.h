// When a loop of the game is waiting for the player, and what it sleeps until:
// the count of empty key polls in a row, and the clock reads that would only
// ask again within one timer tick.
#pragma once

#include <cstdint>

#include "console/host.h"

namespace reelix {

class IdlePolicy {
 public:
  // A loop that keeps finding no key for this many polls in a row is waiting
  // for the player, and from then on each empty poll sleeps until the next
  // timer tick or the next key. It is larger than the 26 reads of a keyboard
  // drain.
  static constexpr int kBusyPollsBeforeSleep = 64;

  enum class Sleep {
    None,            // answer at once
    UntilKey,        // only a key can end the loop
    UntilStickLook,  // the loop reads the stick too: look at it again soon
    UntilTick,       // a trigger event is on: its buttons are looked at on ticks
  };

  // Any other service of the console: whatever loop was running is another.
  void other() { last_ = Op::Other; }
  // A key, or a trigger press, was handed to the game.
  void taken() {
    last_ = Op::Other;
    emptyPolls_ = 0;
  }
  // A key poll found nothing: how long to sleep before answering.
  Sleep emptyPoll(bool triggerOn, const Joystick& joystick);
  void stickRead() {
    stickInLoop_ = true;
    last_ = Op::StickRead;
  }

  // A clock read at this tick. The reading only moves at the next tick, so a
  // read repeated within the tick must sleep until then instead of asking
  // again and again; the read that ended such a sleep is where the next wait
  // for a tick begins, so the read after it is answered at once (otherwise
  // every wait after the first would last two ticks).
  bool clockReadMustSleep(std::int64_t tick);
  // The read is answered at this tick, after a sleep or not.
  void clockRead(std::int64_t tick, bool slept);

  // The fatal report's wait for one key.
  void expectAKey() {
    last_ = Op::Other;
    emptyPolls_ = kBusyPollsBeforeSleep;
  }

  // A loop that reads the stick, with no trigger event on, looks at it at
  // least once a tick, and nothing ties its looks to the ticks themselves:
  // they are spread evenly up to the host's next wake-up of its own (the
  // software blink, due at choreNs after nowNs), so that one of them falls on
  // it and the host's chore costs no wake-up of its own. The next look.
  static std::int64_t stickLookBefore(std::int64_t nowNs, std::int64_t choreNs);

 private:
  enum class Op { Other, ClockRead, EmptyPoll, StickRead };
  Op last_ = Op::Other;
  int emptyPolls_ = 0;
  bool stickInLoop_ = false;  // the polling loop also reads the stick
  std::int64_t lastClockTick_ = -1;
  bool clockWoke_ = false;  // the last clock read slept to the next tick
};

}  // namespace reelix
