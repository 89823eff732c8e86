#include "console/idle_policy.h"

#include <gtest/gtest.h>

namespace reelix {
namespace {

struct Stick final : Joystick {
  bool waiting = false;
  std::optional<int> readStickY() override { return 100; }
  bool readingsWaiting() const override { return waiting; }
  Buttons takeButtons() override { return {}; }
};

using Sleep = IdlePolicy::Sleep;

struct LoopCase {
  const char* name;
  bool readsStick;
  bool triggerOn;
  Sleep sleep;
};

// A loop that finds no key is busy for the first polls, as a keyboard drain
// is, and then sleeps for as long as nothing but what it looks at can end it.
TEST(IdlePolicy, AWaitingLoopSleepsUntilWhatCanEndIt) {
  const LoopCase cases[] = {
      {"keys only", false, false, Sleep::UntilKey},
      {"keys and the stick", true, false, Sleep::UntilStickLook},
      {"keys with a trigger event on", false, true, Sleep::UntilTick},
      {"keys and the stick with a trigger event on", true, true, Sleep::UntilTick},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    IdlePolicy idle;
    Stick stick;
    auto poll = [&] {
      if (c.readsStick) idle.stickRead();
      return idle.emptyPoll(c.triggerOn, stick);
    };
    for (int i = 0; i < IdlePolicy::kBusyPollsBeforeSleep; ++i) ASSERT_EQ(poll(), Sleep::None);
    EXPECT_EQ(poll(), c.sleep);
    EXPECT_EQ(poll(), c.sleep);
    // A key taken, or any other service in between, starts the count again.
    idle.taken();
    EXPECT_EQ(poll(), Sleep::None);
    for (int i = 0; i < IdlePolicy::kBusyPollsBeforeSleep; ++i) poll();
    idle.other();
    EXPECT_EQ(idle.emptyPoll(c.triggerOn, stick), Sleep::None);
    // A stick that has moved further than the loop has looked: no sleep.
    for (int i = 0; i < IdlePolicy::kBusyPollsBeforeSleep; ++i) poll();
    stick.waiting = true;
    EXPECT_EQ(poll(), c.readsStick ? Sleep::None : c.sleep);
  }
}

}  // namespace
}  // namespace reelix
