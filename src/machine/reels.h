// The three reels: strips of 30 symbols, their windows, and the spin.
#pragma once

#include <array>
#include <cstdint>

namespace reelix {

struct Game;

inline constexpr int kStripLength = 30;

struct ReelStrips {
  // strip[reel - 1][position - 1], positions 1 to 30; a symbol index 0 to 5.
  std::array<std::array<std::uint8_t, kStripLength>, 3> strip{};
  std::uint8_t at(int reel, int position) const { return strip[reel - 1][position - 1]; }
  std::uint8_t& at(int reel, int position) { return strip[reel - 1][position - 1]; }
};

// Strip positions shown in the window's top row, on the pay line and in the
// bottom row.
struct ReelWindow {
  std::int16_t top = 0;
  std::int16_t payLine = 0;
  std::int16_t bottom = 0;
};

void setUpReels(Game& game);
void buildReelStrips(Game& game);
void stepReel(Game& game, int reel);
void spinReels(Game& game);

}  // namespace reelix
