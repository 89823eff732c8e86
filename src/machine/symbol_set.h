// The six symbol names of the reels, read from the wheel file at every visit.
#pragma once

#include <array>
#include <string>

namespace reelix {

struct Game;

// Index 0 always loses; 5 pays counted from the left window; 1 to 4 pay for
// three of a kind (1 is the top prize). Each name is exactly 7 characters.
struct SymbolSet {
  std::array<std::string, 6> names;
  const std::string& operator[](int index) const { return names[index]; }
};

// Reads sltwheel.dat from the current directory into the visit's symbol set.
// A missing or short file is fatal.
void loadSymbolSet(Game& game);

}  // namespace reelix
