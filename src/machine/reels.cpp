#include "machine/reels.h"

#include <array>
#include <cmath>

#include "cabinet/channels.h"
#include "cabinet/regions.h"
#include "console/console.h"
#include "visit/visit.h"

namespace reelix {

namespace {

constexpr std::array<double, 3> kClickHz = {77, 111, 145};
constexpr float kClickTicks = 0.03f;
constexpr double kStopHz = 400;
constexpr float kStopTicks = 0.7f;

// floor(r * n) for the next random fraction r: 0 to n - 1. The fraction is a
// multiple of 1/16777216, so the product is exact in double precision.
int drawBelow(Console& con, int n) {
  return static_cast<int>(std::floor(static_cast<double>(con.nextRandom()) * n));
}

int drawPosition(Console& con) {
  return drawBelow(con, kStripLength) + 1;
}

std::int16_t nextPosition(std::int16_t p) {
  return static_cast<std::int16_t>(p == kStripLength ? 1 : p + 1);
}

const std::string& symbolAt(Game& game, int reel, int position) {
  return game.visit.symbols[game.visit.strips.at(reel, position)];
}

void stopReel(Game& game, int reel) {
  game.console.playTone(kStopHz, kStopTicks);
  // Through the channel whatever speechOff says: every stopped symbol is spoken.
  writeChannel(game, kPayLineRow, kReelColumn[reel - 1],
               symbolAt(game, reel, game.visit.windows[reel - 1].payLine));
}

}  // namespace

void setUpReels(Game& game) {
  Console& con = game.console;
  con.reseedRandom(static_cast<double>(con.clockSeconds()));
  game.state().plays = 0;
  buildReelStrips(game);
  for (int reel = 1; reel <= 3; ++reel) {
    game.visit.windows[reel - 1] = ReelWindow{30, 29, 28};
    stepReel(game, reel);
  }
}

void buildReelStrips(Game& game) {
  Console& con = game.console;
  // How many of each index after the single top prize: 2, 3, 4 and 5.
  constexpr std::array<int, 4> kCopies = {4, 5, 6, 7};
  for (int reel = 1; reel <= 3; ++reel) {
    // Every search below looks for a free (0) position, so start from an empty
    // strip even if an earlier build left one behind.
    game.visit.strips.strip[reel - 1].fill(0);
    game.visit.strips.at(reel, drawPosition(con)) = 1;
    for (int k = 0; k < 4; ++k) {
      const auto index = static_cast<std::uint8_t>(k + 2);
      for (int copy = 0; copy < kCopies[k]; ++copy) {
        int p = drawPosition(con);
        while (game.visit.strips.at(reel, p) != 0) p = drawPosition(con);
        game.visit.strips.at(reel, p) = index;
      }
    }
  }
}

void stepReel(Game& game, int reel) {
  game.console.playTone(kClickHz[reel - 1], kClickTicks);
  ReelWindow& w = game.visit.windows[reel - 1];
  w.top = nextPosition(w.top);
  w.payLine = nextPosition(w.payLine);
  w.bottom = nextPosition(w.bottom);
  const int col = kReelColumn[reel - 1];
  writeDirect(game, kReelTopRow, col, symbolAt(game, reel, w.top));
  writeDirect(game, kPayLineRow, col, symbolAt(game, reel, w.payLine));
  writeDirect(game, kReelBottomRow, col, symbolAt(game, reel, w.bottom));
}

void spinReels(Game& game) {
  Console& con = game.console;
  con.setColour(9, 0);

  const int first = drawBelow(con, 30) + 30;
  for (int i = 0; i < first; ++i) {
    stepReel(game, 1);
    stepReel(game, 2);
    stepReel(game, 3);
    waitTick(game);
  }
  stopReel(game, 1);

  const int second = drawBelow(con, 30) + 20;
  for (int i = 0; i < second; ++i) {
    stepReel(game, 2);
    stepReel(game, 3);
    waitTick(game);
  }
  stopReel(game, 2);

  const int third = drawBelow(con, 30) + 10;
  for (int i = 0; i < third; ++i) {
    stepReel(game, 3);
    waitTick(game);
  }
  stopReel(game, 3);

  con.setColour(7, 0);
}

}  // namespace reelix
