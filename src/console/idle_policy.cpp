#include "console/idle_policy.h"

namespace reelix {

IdlePolicy::Sleep IdlePolicy::emptyPoll(bool triggerOn, const Joystick& joystick) {
  if (last_ != Op::EmptyPoll && last_ != Op::StickRead) {
    emptyPolls_ = 0;
    stickInLoop_ = false;
  }
  if (last_ == Op::StickRead && joystick.readingsWaiting()) {
    // The stick has moved further than the loop has looked yet: no sleep
    // until it has seen every position.
    emptyPolls_ = 0;
    return Sleep::None;
  }
  last_ = Op::EmptyPoll;
  if (++emptyPolls_ <= kBusyPollsBeforeSleep) return Sleep::None;
  // A loop of nothing but key polls ends only with a key, unless the stick or
  // a trigger button (looked at on ticks) can end it too.
  if (triggerOn) return Sleep::UntilTick;
  return stickInLoop_ ? Sleep::UntilStickLook : Sleep::UntilKey;
}

bool IdlePolicy::clockReadMustSleep(std::int64_t tick) {
  const bool startsAWait = clockWoke_;
  clockWoke_ = false;
  return last_ == Op::ClockRead && tick == lastClockTick_ && !startsAWait;
}

void IdlePolicy::clockRead(std::int64_t tick, bool slept) {
  clockWoke_ = slept;
  last_ = Op::ClockRead;
  lastClockTick_ = tick;
}

std::int64_t IdlePolicy::stickLookBefore(std::int64_t nowNs, std::int64_t choreNs) {
  constexpr std::int64_t tick = 65'536LL * 1'000'000'000 / 1'193'180;  // whole ns, rounded down
  const std::int64_t looks = (choreNs - nowNs + tick - 1) / tick;
  return nowNs + (choreNs - nowNs) / looks;
}

}  // namespace reelix
