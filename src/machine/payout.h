// What a result pays, and what follows it: the celebration or a remark.
#pragma once

#include <array>
#include <string_view>

namespace reelix {

struct Game;

// Coins paid for the pay-line symbol indices of reels 1, 2 and 3.
int payMultiplierFor(int a, int b, int c);

struct LosingRemark {
  std::string_view first;
  std::string_view second;
};
extern const std::array<LosingRemark, 12> kLosingRemarks;  // numbers 1 to 12

void settleRound(Game& game);
void celebrateWin(Game& game);
void showLosingRemark(Game& game);

}  // namespace reelix
