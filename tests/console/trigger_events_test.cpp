#include "console/trigger_events.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"

namespace reelix {
namespace {

constexpr std::int64_t kTickNs = 54'925'494;

class TriggerEventsTest : public ::testing::Test {
 protected:
  // The game's steps over n timer ticks: the events are serviced after each.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      host.sleepUntil(host.now() + kTickNs, false);
      events.service();
    }
  }
  HeadlessHost host;
  TriggerEvents events{host, host};
  int fired = 0;
};

TEST_F(TriggerEventsTest, PressesOnlyWhileTheEventIsOn) {
  host.pressButton(2);  // made before the event is on: forgotten
  events.set(4, true);
  events.setHandler(4, [this] { ++fired; });
  host.at(100'000'000, [this] { host.pressButton(2); });
  ticks(10);
  EXPECT_EQ(fired, 1);
  events.set(4, false);
  host.pressButton(2);
  ticks(10);
  EXPECT_EQ(fired, 1);
}

TEST_F(TriggerEventsTest, AHeldButtonRunsTheHandlerOnceATickAndOnlyForItsEvent) {
  events.set(0, true);
  events.setHandler(0, [this] { ++fired; });
  events.set(2, true);
  events.setHandler(2, [] { ADD_FAILURE() << "button 1 of joystick B"; });
  host.holdButton(0, true);
  for (int i = 0; i < 10; ++i) events.service();  // steps within one tick
  EXPECT_EQ(fired, 0);
  ticks(3);
  EXPECT_EQ(fired, 3);
  events.reset();
  ticks(3);
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(events.anyOn());
}

}  // namespace
}  // namespace reelix
