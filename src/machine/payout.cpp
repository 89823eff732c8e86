/*
 * Settles a finished spin: the symbols on the pay line become a multiplier, the multiplier times
 * the coin value becomes the payout, and the payout is shown and added to the player's money. A
 * win then leads to lights and tones, a loss to a teasing remark. The multiplier reaches the
 * celebration through the visit's state, so it must be stored first.
 */
#include "machine/payout.h"

#include <cmath>

#include "cabinet/cabinet.h"
#include "cabinet/channels.h"
#include "cabinet/regions.h"
#include "console/console.h"
#include "console/text.h"
#include "visit/visit.h"

namespace reelix {

// The draw in showLosingRemark multiplies by a literal 12, which must change with this table's
// size.
const std::array<LosingRemark, 12> kLosingRemarks = {{
    {"Hee! Hee!", "You lose!"},
    {"Ha! Ha! you lose!", ""},
    {"Oh well easy come", "easy go!"},
    {"Try again sucker!", ""},
    {"Try bingo instead", ""},
    {"Zilch-O", ""},
    {"Try Vegas instead", ""},
    {"Oh come on", "It's only money"},
    {"Oh!, so close", ""},
    {"Oh come on you", "can't quit now"},
    {"You will win next", "time, I promise"},
    {"What do yah say", "Just one more"},
}};

int payMultiplierFor(int a, int b, int c) {
  // The loser on the left reel pays nothing, whatever the others show.
  if (a == 0) return 0;
  // The smallest prize counts from the left: a gap on reel 2 stops the count.
  if (a == 5) {
    // 5, 5, 3 pays 4, but 5, 3, 5 pays only 2.
    if (b != 5) return 2;
    if (c != 5) return 4;
    return 8;
  }
  // The other symbols pay only as three of a kind.
  if (b != a || c != a) return 0;
  switch (a) {
    case 1:
      return 400;
    case 2:
      return 40;
    case 3:
      return 30;
    case 4:
      return 14;
    default:
      return 0;
  }
}

void settleRound(Game& game) {
  Console& con = game.console;
  Visit& v = game.visit;
  GameState& s = v.state;
  // Reels count from 1 in the strips but from 0 in the windows.
  auto payLineSymbol = [&v](int reel) { return v.strips.at(reel, v.windows[reel - 1].payLine); };
  v.payMultiplier = static_cast<std::int16_t>(
      payMultiplierFor(payLineSymbol(1), payLineSymbol(2), payLineSymbol(3)));

  writeChannel(game, kPaysRow, kPanelColumn, "Pays $");
  con.moveCursor(kPaysRow, kPaysAmountColumn);
  // A multiplier of 14 with a coin value of 0.25 pays 3.50.
  v.payout = static_cast<float>(v.payMultiplier) * s.coinValue;
  if (v.payout > 0) {
    con.printFormatted(kConsoleChannel, "###.##", v.payout, true);
  } else {
    con.printFormatted(kConsoleChannel, "###", v.payout, true);
  }
  s.money = s.money + v.payout;

  if (v.payout == 0) {
    showLosingRemark(game);
  } else {
    celebrateWin(game);
  }
}

void celebrateWin(Game& game) {
  Console& con = game.console;
  con.setColour(25, 0);
  drawLightBar(game);
  for (int i = 0; i < 8; ++i) waitTick(game);
  // Each pass takes six ticks, so the show grows with the prize: a multiplier of 2 waits 8 + 2 * 6
  // = 20 ticks in all.
  for (int i = 0; i < game.visit.payMultiplier; ++i) {
    con.cue(Speaker::Cue::Win);
    con.playTone(1555, 0.15f);
    con.playTone(111, 0.12f);
    waitTick(game);
    con.playTone(111, 0.15f);
    con.playTone(1555, 0.12f);
    con.playTone(1555, 0.15f);
    con.playTone(111, 0.12f);
    for (int t = 0; t < 5; ++t) waitTick(game);
  }
  con.setColour(9, 0);
  drawLightBar(game);
}

void showLosingRemark(Game& game) {
  GameState& s = game.state();
  int k = 0;
  do {
    s.message2.clear();
    // A draw of 0.5 gives 7, the entry at index 6; a draw equal to the last remark is repeated, so
    // none shows twice running.
    k = static_cast<int>(std::floor(static_cast<double>(game.console.nextRandom()) * 12)) + 1;
  } while (k == s.lastRemark);
  s.lastRemark = static_cast<std::int16_t>(k);
  const LosingRemark& remark = kLosingRemarks[k - 1];
  s.message1 = std::string(remark.first);
  s.message2 = std::string(remark.second);
  writeMessage(game, kRemarkRow, kPanelColumn, s.message1);
  writeMessage(game, kRemarkSecondRow, kPanelColumn, s.message2);
}

}  // namespace reelix
