// The 24-bit linear congruential generator of the PC's BASIC, bit for bit.
#pragma once

#include <cstdint>

namespace reelix {

class Generator {
 public:
  static constexpr std::uint32_t kInitialState = 0x050000;

  // Words 2 and 3 of the double's IEEE form, XORed, become bits 8-23.
  void reseed(double seed);
  // A value in [0, 1), a multiple of 1/16777216.
  float next();

  std::uint32_t state() const { return state_; }
  void setState(std::uint32_t s) { state_ = s & 0xFFFFFF; }

 private:
  std::uint32_t state_ = kInitialState;
};

}  // namespace reelix
