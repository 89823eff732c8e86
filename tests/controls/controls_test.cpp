/*
 * Runs the device choice and the coin and arm prompts on a headless host whose keys, buttons,
 * stick and clock are scripted. An input queued or scheduled beforehand ends each wait, and the
 * result is read from the game state or the screen. Waiting moves the host's clock, so the time at
 * return shows which input counted.
 */
#include "controls/controls.h"

#include <gtest/gtest.h>

#include "cabinet/channels.h"
#include "hosts/headless/headless_host.h"
#include "visit/visit.h"

namespace reelix {
namespace {

// The order of the members matters: the console is built from the host, the game from the console,
// and s refers into the game.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { openConsoleChannel(game); }
  HeadlessHost host;
  Console con{host.host()};
  Game game{con};
  GameState& s = game.state();
};

// In these rows the limit is twice the rest and the pull is 1.62 times it, cut to a whole number:
// 40 gives 64.8, so 64, and 80.
TEST(StickThresholds, RestReadings) {
  const struct {
    std::int16_t rest, pull, limit;
  } cases[] = {{0, 0, 0},       {8, 12, 16},     {30, 48, 60},   {40, 64, 80},
               {100, 162, 200}, {120, 194, 240}, {128, 207, 256}};
  for (const auto& c : cases) {
    StickThresholds t = thresholdsFor(c.rest);
    EXPECT_EQ(t.pull, c.pull) << c.rest;
    EXPECT_EQ(t.limit, c.limit) << c.rest;
  }
}

TEST_F(ControlsTest, DeviceChoiceTakesOnlyOneOrTwo) {
  host.type("3x\r");
  host.pushKey(std::string("\0H", 2));
  host.type("1");
  chooseDevice(game);
  EXPECT_EQ(s.device, 1);
  EXPECT_EQ(host.pendingKeys(), 0u);
  EXPECT_EQ(host.consoleText, "Press #1 for keyboard or #2 for joystick\r\n");
  EXPECT_EQ(con.screen().bytes(20, 20, 41), std::string(41, ' '));
}

TEST_F(ControlsTest, JoystickChoiceCalibratesAtRest) {
  host.setStick(40);
  host.type("2");
  chooseDevice(game);
  EXPECT_EQ(s.device, 2);
  EXPECT_EQ(s.pullThreshold, 64);
  EXPECT_EQ(s.limitThreshold, 80);
}

TEST_F(ControlsTest, KeyboardCoinPromptReportsTheKey) {
  const struct {
    std::string key;
    int code;
  } cases[] = {{"\r", 13}, {"\x1b", 27}, {"t", 116}, {std::string("\0P", 2), 0}};
  // The code expected is the key's first byte, so the two-byte key that starts with zero gives 0.
  for (const auto& c : cases) {
    host.pushKeyLater(c.key);
    insertCoinByKey(game);
    EXPECT_EQ(s.lastKey, c.key);
    EXPECT_EQ(s.keyCode, c.code);
  }
  EXPECT_EQ(con.screen().bytes(22, 20, 45), "Press Enter to insert coin or ESC to cash out");
}

TEST_F(ControlsTest, PromptsFollowTheSpeechSwitch) {
  host.typeLater("\r");
  pullArmByKey(game);
  EXPECT_NE(host.consoleText.find("Press Enter to pull the arm"), std::string::npos);
  host.consoleText.clear();
  s.speechOff = 1;
  host.pushKeyLater("\x1b");  // Escape pulls the arm too
  pullArmByKey(game);
  // The code is not 27 here, so this Escape cannot be taken for the one that cashes out at the
  // coin prompt.
  EXPECT_EQ(s.keyCode, 0);
  EXPECT_TRUE(host.consoleText.empty());
  EXPECT_EQ(con.screen().bytes(22, 20, 27), "Press Enter to pull the arm");
}

TEST_F(ControlsTest, AnyOfTheFourButtonsInsertsACoinButEarlierPressesDoNot) {
  for (int button = 0; button < 4; ++button) {
    host.pressButton((button + 1) % 4);  // pressed during the spin: forgotten
    host.at(host.now() + 500'000'000, [this, button] { host.pressButton(button); });
    insertCoinByStick(game);
    EXPECT_EQ(s.triggerPressed, 1) << button;
    EXPECT_EQ(s.lastKey, "");
    EXPECT_EQ(s.keyCode, 0);
    // The product still fits a 32-bit int: for button 3 it is 2,000,000,000.
    EXPECT_GE(host.now(), 500'000'000 * (button + 1)) << "an earlier press counted";
  }
  // After the prompt the events are off: a press now is never delivered.
  s.triggerPressed = 0;
  host.pressButton(0);
  for (int i = 0; i < 5; ++i) con.clockSeconds();
  EXPECT_EQ(s.triggerPressed, 0);
}

TEST_F(ControlsTest, KeysEndTheJoystickCoinPromptToo) {
  host.pushKey("t");  // typed while the prompt was written: drained
  host.pushKeyLater("\x1b");
  insertCoinByStick(game);
  EXPECT_EQ(s.keyCode, 27);
  EXPECT_EQ(s.triggerPressed, 0);
}

// With a pull of 64 and a limit of 80, the 81 at 200 ms is too far and the 70 at 400 ms is in
// range, so a return before 400 ms would mean that 81 had pulled.
TEST_F(ControlsTest, StickPullAtThresholdAndBeyondTheLimit) {
  s.pullThreshold = 64;
  s.limitThreshold = 80;
  host.setStick(40);
  // Pulled too far first (the pull starts over), then back within the limit.
  host.at(200'000'000, [this] { host.setStick(81); });
  host.at(400'000'000, [this] { host.setStick(70); });
  pullArmByStick(game);
  EXPECT_GE(host.now(), 400'000'000);
  // A reading of exactly the pull threshold pulls at once.
  host.setStick(64);
  std::int64_t before = host.now();
  pullArmByStick(game);
  EXPECT_EQ(host.now(), before);
  // A key with the stick at rest pulls.
  host.setStick(40);
  host.at(host.now() + 100'000'000, [this] { host.type("x"); });
  pullArmByStick(game);
  EXPECT_EQ(s.lastKey, "x");
}

// With no stick set the rest is taken as 0, which makes both thresholds 0 and leaves 0 itself as a
// pulling reading. The coin prompt can still be ended by a key.
TEST_F(ControlsTest, NoJoystickStillPlays) {
  host.type("2");
  chooseDevice(game);
  EXPECT_EQ(s.pullThreshold, 0);
  std::int64_t before = host.now();
  pullArmByStick(game);  // every reading is 0: pulled at the first one
  EXPECT_EQ(host.now(), before);
  host.typeLater("\r");
  insertCoinByStick(game);
  EXPECT_EQ(s.keyCode, 13);
}

}  // namespace
}  // namespace reelix
