// The PC's time of day: a tick counter running at 1,193,180 / 65,536 Hz from
// midnight, read as text and as seconds with hundredths.
#pragma once

#include <cstdint>
#include <string>

namespace reelix::pcclock {

inline constexpr std::int64_t kNsPerDay = 86'400'000'000'000;

// Whole ticks since midnight for a time of day in nanoseconds.
std::int64_t tickAt(std::int64_t timeOfDayNs);
// Time of day in nanoseconds at which tick k begins.
std::int64_t tickStartNs(std::int64_t tick);
// The time of day of tick k in whole hundredths of a second.
std::int64_t hundredthsAt(std::int64_t tick);
// ((h*60+m)*60+s)*100+hundredths, over 100, in single precision.
float clockSeconds(std::int64_t tick);
// "HH:MM:SS", the seconds rounded from the hundredths.
std::string clockText(std::int64_t tick);

// The host's local time of day now, in nanoseconds since midnight (a leap
// second is held at 59).
std::int64_t localTimeOfDayNs();

}  // namespace reelix::pcclock
