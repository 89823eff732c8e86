// The pace of the game's clock on the terminal host: a run of back-to-back tick
// waits, each return stamped on the steady clock and held against the start of
// the timer tick it waited for. Needs a terminal (run it under bench_pty.py).
//
// Usage: bench_ticks [waits] [report-file] [floor]
// The report is one JSON object: the figures, and every wait's interval in
// microseconds. With "floor" no terminal and no game are involved:
// the program sleeps to the same tick boundaries with clock_nanosleep alone,
// which shows how late this machine wakes any sleeper.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_json.h"
#include "console/console.h"
#include "console/pc_clock.h"
#include "game/game.h"
#include "hosts/terminal/terminal_commands.h"
#include "hosts/terminal/terminal_host.h"
#include "platform/null_devices.h"

using namespace reelix;

namespace {

std::int64_t cpuNs() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return (static_cast<std::int64_t>(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1'000'000'000 +
         (static_cast<std::int64_t>(u.ru_utime.tv_usec) + u.ru_stime.tv_usec) * 1'000;
}

std::int64_t monotonic() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::int64_t timeOfDay() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) *
             std::int64_t{1'000'000'000} +
         ts.tv_nsec;
}

// Sleeps to the start of the next timer tick.
void sleepToNextTick() {
  const std::int64_t tod = timeOfDay();
  const std::int64_t next = pcclock::tickStartNs(pcclock::tickAt(tod) + 1);
  const std::int64_t deadline = monotonic() + (next - tod);
  timespec ts{static_cast<time_t>(deadline / 1'000'000'000),
              static_cast<long>(deadline % 1'000'000'000)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

int report(const char* path, int waits, const std::vector<std::int64_t>& returns,
           std::vector<std::int64_t> lateness, std::int64_t cpu) {
  std::vector<std::int64_t> intervals;
  for (std::size_t i = 1; i < returns.size(); ++i) intervals.push_back(returns[i] - returns[i - 1]);
  const double span = static_cast<double>(returns.back() - returns.front());
  // The pace as the slope of a straight line through every return, which one
  // late first or last return cannot tilt.
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = static_cast<double>(returns.size());
  for (std::size_t i = 0; i < returns.size(); ++i) {
    const double x = static_cast<double>(i);
    const double y = static_cast<double>(returns[i] - returns.front());
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double slopeNs = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  std::sort(lateness.begin(), lateness.end());
  bench::JsonOut json;
  json.number("waits", waits);
  json.number("span_ns", span);
  json.number("rate", waits / (span / 1e9));
  json.number("rate_fit", 1e9 / slopeNs);
  json.number("min_us",
              static_cast<double>(*std::min_element(intervals.begin(), intervals.end())) / 1e3);
  json.number("max_us",
              static_cast<double>(*std::max_element(intervals.begin(), intervals.end())) / 1e3);
  json.number("late_median_us", static_cast<double>(lateness[lateness.size() / 2]) / 1e3);
  json.number("late_max_us", static_cast<double>(lateness.back()) / 1e3);
  json.number("cpu_ns", static_cast<double>(cpu));
  std::vector<double> us;
  for (std::int64_t v : intervals) us.push_back(static_cast<double>(v) / 1e3);
  json.numbers("intervals_us", us);
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  json.print(out);
  std::fclose(out);
  return 0;
}

int floorRun(int waits, const char* reportPath) {
  sleepToNextTick();
  std::vector<std::int64_t> returns{monotonic()};
  std::vector<std::int64_t> lateness;
  const std::int64_t cpuStart = cpuNs();
  for (int i = 0; i < waits; ++i) {
    sleepToNextTick();
    returns.push_back(monotonic());
    const std::int64_t tod = timeOfDay();
    lateness.push_back(tod - pcclock::tickStartNs(pcclock::tickAt(tod)));
  }
  return report(reportPath, waits, returns, lateness, cpuNs() - cpuStart);
}

}  // namespace

int main(int argc, char** argv) {
  const int waits = argc > 1 ? std::atoi(argv[1]) : 1000;
  const char* reportPath = argc > 2 ? argv[2] : "bench_ticks.json";
  if (argc > 3 && std::string(argv[3]) == "floor") return floorRun(waits, reportPath);

  std::string error;
  std::unique_ptr<TerminalHost> terminal = TerminalHost::open(error);
  if (!terminal) {
    std::fprintf(stderr, "bench_ticks: %s\n", error.c_str());
    return 1;
  }
  TerminalCommands commands(*terminal);
  SilentSpeaker speaker;
  NoJoystick joystick;
  NoConsoleText consoleText;
  Host host{*terminal, *terminal, *terminal, speaker, joystick, commands, consoleText};
  Console console(host);
  Game game(console);

  // The first wait ends at a tick boundary; every later one should last a tick.
  waitTick(game);
  std::vector<std::int64_t> returns;
  std::vector<std::int64_t> lateness;  // after the start of the tick, on the time of day
  returns.reserve(static_cast<std::size_t>(waits) + 1);
  returns.push_back(terminal->monotonicNs());
  const std::int64_t cpuStart = cpuNs();
  for (int i = 0; i < waits; ++i) {
    waitTick(game);
    const std::int64_t now = terminal->monotonicNs();
    const std::int64_t tod = terminal->timeOfDayNs();
    returns.push_back(now);
    lateness.push_back(tod - pcclock::tickStartNs(pcclock::tickAt(tod)));
  }
  const std::int64_t cpu = cpuNs() - cpuStart;
  terminal->restore();

  return report(reportPath, waits, returns, lateness, cpu);
}
