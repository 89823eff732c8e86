// Replaying a recorded visit on the headless host, in rounds a second, beside
// the machine playing the same number of rounds by itself on the same host
// (machine_rounds.h, the return benchmark's rounds); and the recording's bytes
// per round.
//
//   replay_speed [ROUNDS]   (default 300) in a folder holding sltwheel.dat
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "app/recorded_play.h"
#include "hosts/headless/headless_host.h"
#include "machine_rounds.h"
#include "recording/recording.h"

using namespace reelix;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A nickel machine, $500, the keyboard, Enter at every prompt for `rounds`
// rounds, then Escape and E; recorded, or played as it comes. The recording,
// and the seconds the visit took.
std::string playVisit(long rounds, bool record, double& seconds) {
  HeadlessHost h;
  h.setTimeOfDay(21, 4, 30);
  h.timeLimitNs = std::numeric_limits<std::int64_t>::max();
  long coins = 0;
  h.onIdle = [&] {
    const CellScreen& s = h.presented();
    auto at = [&](int row, int col, std::string_view text) {
      return s.bytes(row, col, static_cast<int>(text.size())) == text;
    };
    if (at(18, 5, "Press M to Move")) {
      h.pushKey("e");
    } else if (at(22, 1, "OK, an")) {
      h.type("500\r");
    } else if (at(17, 1, "Please press the")) {
      h.pushKey("n");
    } else if (at(20, 20, "Press #1")) {
      h.pushKey("1");
    } else if (at(22, 20, "Press Enter to insert coin")) {
      h.pushKey(++coins > rounds ? "\x1b" : "\r");
    } else if (at(22, 20, "Press Enter to pull the arm")) {
      h.pushKey("\r");
    } else {
      return false;
    }
    return true;
  };
  std::string text, error;
  const auto start = std::chrono::steady_clock::now();
  if (record) {
    playRecorded(
        h.host(), [&](const std::string& line) { text += line + "\n"; }, {}, error);
  } else {
    try {
      Console console(h.host());
      console.run(runProgram);
    } catch (const ProgramEnd&) {
    }
  }
  seconds = secondsSince(start);
  if (!error.empty()) {
    std::fprintf(stderr, "replay_speed: %s\n", error.c_str());
    std::exit(1);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const long rounds = argc > 1 ? std::atol(argv[1]) : 300;
  double plainSeconds = 0, recordSeconds = 0;
  playVisit(rounds, false, plainSeconds);
  const std::string text = playVisit(rounds, true, recordSeconds);
  const recording::Recording rec = recording::readRecording(text);

  auto start = std::chrono::steady_clock::now();
  HeadlessHost out;
  const PlayBack b = playBack(rec, {out, out, out}, {});
  const double replaySeconds = secondsSince(start);
  if (!b.whole) {
    std::fprintf(stderr, "replay_speed: %s\n", b.message.c_str());
    return 1;
  }

  bench::MachineRounds machine;
  start = std::chrono::steady_clock::now();
  for (long i = 0; i < rounds; ++i) machine.play(i);
  const double machineSeconds = secondsSince(start);

  std::printf("recording: %zu bytes for %ld rounds, %.1f bytes a round\n", text.size(), rounds,
              static_cast<double>(text.size()) / static_cast<double>(rounds));
  std::printf("replay on the headless host: %.0f rounds/s (whole rounds, screens compared)\n",
              static_cast<double>(rounds) / replaySeconds);
  std::printf("peer, the machine's own rounds on the same host: %.0f rounds/s (spin and settle)\n",
              static_cast<double>(rounds) / machineSeconds);
  std::printf("replay / peer: %.3f\n", machineSeconds / replaySeconds);
  std::printf("the same visit played on the same host: %.0f rounds/s as it comes, %.0f recorded\n",
              static_cast<double>(rounds) / plainSeconds,
              static_cast<double>(rounds) / recordSeconds);
  return 0;
}
