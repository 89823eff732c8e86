#include <algorithm>

#include "console/console.h"

// The console's side of the program's life: the reset that starts a visit
// again, the run and its end, the fatal failures and the Break, and the last
// key before returning to the system.

namespace reelix {

void Console::resetProgram() {
  // Closing writes out what is pending, as any close does.
  closeAllFiles();
  host_.speaker.stop();
  toneEndNs_ = std::min(toneEndNs_, host_.clock.monotonicNs());
  triggers_.reset();
  idle_.other();
}

int Console::run(int (*program)(Console&)) {
  try {
    return program(*this);
  } catch (const HostHangUp&) {
    return 129;
  }
}

void Console::endProgram(int status) {
  closeAllFiles();
  host_.speaker.stop();
  dirty_ = true;
  flush();
  throw ProgramEnd{status};
}

void Console::fail(Failure failure, std::string where) {
  throw FatalError{failure, std::move(where)};
}

int Console::reportFatal(const FatalError& error) {
  // Files are given up without flushing: the program is ending on a failure.
  files_.abandonAll();
  host_.speaker.stop();
  toneEndNs_ = 0;
  std::string line = std::string(failureText(error.failure));
  if (!error.where.empty()) line += " in " + error.where;
  host_.display.noteFatal(line);
  if (col_ != 1) lineEndOnScreen();
  for (char ch : line) putScreenChar(static_cast<std::uint8_t>(ch), true);
  lineEndOnScreen();
  host_.consoleText.write(line + "\r\n");
  hitAnyKey();
  return 255;
}

int Console::reportBreak() {
  // The program ends here as on a failure: its files are given up.
  files_.abandonAll();
  host_.speaker.stop();
  toneEndNs_ = 0;
  for (char ch : std::string_view("*Break*")) putScreenChar(static_cast<std::uint8_t>(ch), true);
  host_.consoleText.write("*Break*");
  hitAnyKey();
  return 0;
}

void Console::hitAnyKey() {
  cursorVisible_ = false;
  if (host_.display.interactive()) {
    // The prompt comes after one empty line: the report's own line is ended
    // first when it has not been (the break report's "*Break*").
    std::string lineEnds = "\r\n";
    if (col_ != 1) {
      lineEndOnScreen();
      lineEnds += "\r\n";
    }
    lineEndOnScreen();
    const std::string prompt = "Hit any key to return to system";
    for (char ch : prompt) putScreenChar(static_cast<std::uint8_t>(ch), true);
    host_.consoleText.write(lineEnds + prompt);
    dirty_ = true;
    // A short pause, then only a key pressed from now on counts.
    std::int64_t until = host_.clock.monotonicNs() + 250'000'000;
    while (host_.clock.monotonicNs() < until) sleepUntilNs(until, false);
    heldKeys_.clear();
    while (host_.keys.pollKey()) {
    }
    idle_.expectAKey();
    {
      const OfferedWait offered =
          offerKeys({KeyOffer::Kind::AnyKey, {}, false, false, {"Return to system"}});
      waitForKey();
    }
    while (host_.keys.pollKey()) {
    }
    lineEndOnScreen();
  }
  dirty_ = true;
  flush();
}

}  // namespace reelix
