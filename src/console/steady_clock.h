// The host's steady clock, read in nanoseconds: the time base of every host's
// Clock::monotonicNs and of the devices that place sound and stick readings on it.
#pragma once

#include <chrono>
#include <cstdint>

namespace reelix {

inline std::int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace reelix
