#include "console/generator.h"

#include <cstring>

namespace reelix {

void Generator::reseed(double seed) {
  // The number's 64-bit form (memcpy: not every standard library we build
  // with has std::bit_cast yet).
  std::uint64_t bits = 0;
  std::memcpy(&bits, &seed, sizeof bits);
  auto word2 = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  auto word3 = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
  state_ = ((word2 ^ word3) << 8) | (state_ & 0xFF);
}

float Generator::next() {
  state_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * 0xFD43FD + 0xC39EC3) &
                                      0xFFFFFF);
  return static_cast<float>(state_) / 16777216.0f;
}

}  // namespace reelix
