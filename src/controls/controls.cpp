/*
 * Asks for the player's device, takes the stick's rest position once, and runs the coin and pull
 * prompts for either device. Results travel through the game state: lastKey and keyCode from the
 * keys, triggerPressed from the trigger handler. chooseDevice must have set the two thresholds
 * before pullArmByStick can judge a pull.
 */
#include "controls/controls.h"

#include <cmath>

#include "cabinet/channels.h"
#include "cabinet/regions.h"
#include "console/console.h"
#include "console/text.h"
#include "visit/visit.h"

namespace reelix {

// A rest reading of 128 gives 128 / 1.6f, just under 80, so floor yields 79: pull is 207 and limit
// is 256. The braces fill pull first and limit second, as the struct declares them.
StickThresholds thresholdsFor(std::int16_t restY) {
  // 1.6 as a single-precision constant is slightly above 1.6, so a multiple of
  // 8 falls just short of a whole quotient.
  constexpr float kRatio = 1.6f;
  double quotient = static_cast<double>(restY) / static_cast<double>(kRatio);
  return {static_cast<std::int16_t>(restY + std::floor(quotient)),
          static_cast<std::int16_t>(2 * restY)};
}

void chooseDevice(Game& game) {
  Console& con = game.console;
  GameState& s = game.state();
  writeChannel(game, kMoneyRow, kMoneyLabelColumn, "Press #1 for keyboard or #2 for joystick");
  {
    const auto offered =
        con.offerKeys({KeyOffer::Kind::Keys, "12", false, false, {"Keyboard", "Joystick"}});
    do {
      std::string choiceKey = con.pollKey();
      s.device = static_cast<std::int16_t>(std::nearbyint(textToNumber(choiceKey)));
    } while (s.device != kKeyboard && s.device != kJoystick);
  }
  // The prompt is 40 characters long, so 41 blanks cover it.
  writeDirect(game, kMoneyRow, kMoneyLabelColumn, std::string(41, ' '));
  if (s.device == kKeyboard) return;

  // This single reading stands for rest: a stick held off centre here shifts both thresholds for
  // the pulls that follow.
  auto restY = static_cast<std::int16_t>(con.readStickY());
  StickThresholds t = thresholdsFor(restY);
  s.limitThreshold = t.limit;
  s.pullThreshold = t.pull;
}

namespace {

constexpr int kTriggerEvents[] = {0, 2, 4, 6};

// The coin prompts take any key: Enter stands for every key that inserts a
// coin, beside Escape and T, which the round loop takes for themselves.
KeyOffer coinOffer(bool trigger) {
  return {KeyOffer::Kind::Keys,
          "\r\x1bT",
          trigger,
          false,
          {"Insert a coin", "Cash out", "Toggle the speaking of the messages"},
          trigger ? "Pull the trigger" : ""};
}

// The pull prompts take any key (by the stick, while it stands within its
// limits): Enter stands for them all.
KeyOffer pullOffer(bool stick) {
  KeyOffer offer{KeyOffer::Kind::Keys, "\r", false, stick, {"Pull the arm"}};
  if (stick) offer.stickArea = {kArmRestRow, kArmColumn - 1, kArmFootRow, kArmColumn + 1};
  return offer;
}

}  // namespace

void insertCoinByKey(Game& game) {
  GameState& s = game.state();
  s.message1 = "Press Enter to insert coin or ESC to cash out";
  writeMessage(game, kPromptRow, kPromptColumn, s.message1);
  flushKeys(game);
  const auto offered = game.console.offerKeys(coinOffer(false));
  s.lastKey = game.console.waitForKey();
  s.keyCode = static_cast<std::int16_t>(codeOf(s.lastKey));
}

void insertCoinByStick(Game& game) {
  Console& con = game.console;
  GameState& s = game.state();
  s.message1 = "Pull the trigger to insert a coin or ESC to cash out";
  writeMessage(game, kPromptRow, kPromptColumn, s.message1);
  s.triggerPressed = 0;
  for (int e : kTriggerEvents) con.setTriggerEvent(e, true);
  for (int e : kTriggerEvents) con.setTriggerHandler(e, [&game] { onTrigger(game); });
  flushKeys(game);
  const auto offered = con.offerKeys(coinOffer(true));
  // The loop tests keyCode even on a pass without a key, so an Escape code left from an earlier
  // prompt would end it at once.
  s.keyCode = 0;
  for (;;) {
    s.lastKey = con.pollKey();
    if (!s.lastKey.empty()) s.keyCode = static_cast<std::int16_t>(codeOf(s.lastKey));
    // The loop itself never sets this flag; onTrigger does. A trigger pull without a key leaves
    // keyCode at 0 and lastKey empty.
    if (s.triggerPressed == 1) break;
    if (s.keyCode == kEscapeCode) break;
    if (!s.lastKey.empty()) break;
  }
  for (int e : kTriggerEvents) con.setTriggerEvent(e, false);
}

void pullArmByKey(Game& game) {
  GameState& s = game.state();
  s.message1 = "Press Enter to pull the arm";
  writeMessage(game, kPromptRow, kPromptColumn, s.message1);
  flushKeys(game);
  const auto offered = game.console.offerKeys(pullOffer(false));
  s.lastKey = game.console.waitForKey();
}

void pullArmByStick(Game& game) {
  Console& con = game.console;
  GameState& s = game.state();
  s.message1 = "Pull the joystick as if it were the slot machine arm";
  writeMessage(game, kPromptRow, kPromptColumn, s.message1);
  flushKeys(game);
  const auto offered = con.offerKeys(pullOffer(true));
  std::int16_t stickY = 0;
  // The inner loop ends at a reading of at least pullThreshold or at a key; the outer one starts
  // over while the reading is above limitThreshold. With rest at 100 the thresholds are 162 and
  // 200: 180 counts as a pull, 220 is read again, and a key pressed at 220 is dropped.
  do {
    stickY = 0;
    do {
      stickY = static_cast<std::int16_t>(con.readStickY());
      s.lastKey = con.pollKey();
    } while (stickY < s.pullThreshold && s.lastKey.empty());
  } while (stickY > s.limitThreshold);
}

void onTrigger(Game& game) {
  game.state().triggerPressed = 1;
}

}  // namespace reelix
