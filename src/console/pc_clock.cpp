#include "console/pc_clock.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "console/native.h"

namespace reelix::pcclock {
namespace {

__extension__ typedef __int128 Wide;

// The timer runs at 1,193,180 / 65,536 ticks a second.
constexpr std::int64_t kTimerHz = 1'193'180;
constexpr std::int64_t kDivisor = 65'536;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

}  // namespace

std::int64_t tickAt(std::int64_t ns) {
  if (ns < 0) ns = 0;
  // The divisor is a power of two times a second's nanoseconds: shifting
  // first leaves a 64-bit division for any time of day (a 128-bit one is a
  // call into the compiler's library).
  const Wide shifted = (static_cast<Wide>(ns) * kTimerHz) >> 16;
  static_assert(kDivisor == 1 << 16);
  if (shifted <= INT64_MAX) return static_cast<std::int64_t>(shifted) / kNsPerSecond;
  return static_cast<std::int64_t>(shifted / kNsPerSecond);
}

std::int64_t tickStartNs(std::int64_t tick) {
  Wide num = static_cast<Wide>(tick) * kDivisor * kNsPerSecond;
  return static_cast<std::int64_t>((num + kTimerHz - 1) / kTimerHz);
}

std::int64_t hundredthsAt(std::int64_t tick) {
  if (tick >= 0 && tick <= INT64_MAX / (kDivisor * 100))
    return tick * kDivisor * 100 / kTimerHz % (86'400 * 100);
  Wide h = static_cast<Wide>(tick) * kDivisor * 100 / kTimerHz;
  return static_cast<std::int64_t>(h) % (86'400 * 100);
}

float clockSeconds(std::int64_t tick) {
  return static_cast<float>(hundredthsAt(tick)) / 100.0f;
}

std::string clockText(std::int64_t tick) {
  std::int64_t h = hundredthsAt(tick);
  std::int64_t seconds = h / 100 + (h % 100 >= 50 ? 1 : 0);
  seconds %= 86'400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return buf;
}

std::int64_t localTimeOfDayNs() {
  return native::localTimeOfDayNs();
}

}  // namespace reelix::pcclock
