/*
 * Visits are played one after another until an exception ends the run. A visit passes through the
 * entrance, the reels and the choice of device into a round loop that never returns, so every way
 * out of it unwinds to runProgram. One Game serves all visits; resetVisit has already put fresh
 * records in it when VisitAbandoned arrives.
 */
#include <string>

#include "cabinet/cabinet.h"
#include "cabinet/channels.h"
#include "cabinet/regions.h"
#include "console/console.h"
#include "console/text.h"
#include "controls/controls.h"
#include "game/entrance.h"
#include "game/game.h"
#include "game/summary.h"
#include "machine/payout.h"
#include "machine/reels.h"

namespace reelix {

int runProgram(Console& console) {
  Game game(console);
  for (;;) {
    try {
      playVisit(game);
    } catch (const VisitAbandoned&) {
      // A new visit starts at the door.
    } catch (const ProgramEnd& end) {
      // This handler and the two below end the run with an exit status; only an abandoned visit
      // goes round the loop again.
      return end.status;
    } catch (const FatalError& error) {
      return console.reportFatal(error);
    } catch (const BreakAtLineInput&) {
      return console.reportBreak();
    }
  }
}

void playVisit(Game& game) {
  enterCasino(game);
  setUpReels(game);
  chooseDevice(game);
  playRounds(game);
}

namespace {

void writeMoneyLine(Game& game, int target) {
  Console& con = game.console;
  con.moveCursor(kMoneyRow, kMoneyLabelColumn);
  con.printText(target, "You now have $", true);
  // The amount has its own column and a fixed-width format, so a new figure covers the old one.
  con.moveCursor(kMoneyRow, kMoneyAmountColumn);
  con.printFormatted(target, "###.##", game.state().money, true);
}

void takeCoinPrompt(Game& game) {
  GameState& s = game.state();
  if (s.device == kJoystick) insertCoinByStick(game);
  if (s.device == kKeyboard) insertCoinByKey(game);
}

}  // namespace

void playRounds(Game& game) {
  Console& con = game.console;
  GameState& s = game.state();
  for (;;) {
    con.setColour(7, 0);
    writeMoneyLine(game, kConsoleChannel);
    flushKeys(game);

    // cashOut does not return, so a coin is only asked for while there is money left.
    if (s.money <= 0.0f) {
      for (int i = 0; i < 55; ++i) waitTick(game);
      cashOut(game);
    }

    // The count is read before this round's coin raises it, so the first hint comes after five
    // full rounds, and each hint comes once in a visit.
    if (s.plays == 5) speechHint(game);
    if (s.plays == 10) speechHint(game);
    if (s.plays == 25) speechHint(game);
    if (s.plays == 50) speechHint(game);

    for (;;) {
      takeCoinPrompt(game);
      if (s.keyCode == kEscapeCode) cashOut(game);
      // Switching speech costs no coin and is no play: the prompt is simply given again.
      if (s.lastKey == "t" || s.lastKey == "T") {
        toggleSpeech(game);
        continue;
      }
      break;
    }

    // A coin goes in. The count stops at the largest it can hold rather than
    // turning negative on an endless visit.
    if (s.plays < INT16_MAX) ++s.plays;
    writeDirect(game, kPromptRow, kPromptColumn, std::string(55, ' '));
    coinSounds(game);
    s.money = s.money - s.coinValue;
    writeMoneyLine(game, kScreen);

    if (s.device == kKeyboard) pullArmByKey(game);
    if (s.device == kJoystick) pullArmByStick(game);
    writeDirect(game, kPromptRow, kPromptColumn, std::string(56, ' '));
    // The clock is read after the arm prompt is done, so the moment of the pull sets the random
    // sequence for the steps below.
    con.reseedRandom(static_cast<double>(con.clockSeconds()));

    armPull(game);
    spinReels(game);
    settleRound(game);
  }
}

}  // namespace reelix
