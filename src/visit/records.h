// The slot machine's records that a visit carries: the symbol set, the reel
// strips and the reel windows. They build on nothing else of the game; the
// machine (machine/) reads the wheel file into them, spins the reels and pays.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace reelix {

// Index 0 always loses; 5 pays counted from the left window; 1 to 4 pay for
// three of a kind (1 is the top prize). Each name is exactly 7 characters.
struct SymbolSet {
  std::array<std::string, 6> names;
  const std::string& operator[](int index) const { return names[index]; }
};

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

}  // namespace reelix
