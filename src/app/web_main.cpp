// The program in a web page. The page's file system holds the casino folder
// with the wheel file and the help document; the game plays there as in a
// folder of its own. Leaving the casino, or a fatal failure, shows a closing
// line with a key to play again, and the next game starts from the door. A
// fault that gets past all that is named on the page's failure line, with
// the same key.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "commands/pager.h"
#include "console/console.h"
#include "devices/speech/speech_sink.h"
#include "game/game.h"
#include "hosts/web/web_host.h"

namespace {

using namespace reelix;

bool screenBlank(const CellScreen& screen) {
  for (int row = 1; row <= CellScreen::kRows; ++row)
    for (int col = 1; col <= CellScreen::kCols; ++col)
      if (screen.at(row, col).ch != ' ') return false;
  return true;
}

// The page's closing screen: after leaving the casino a short farewell, after a
// failure the game's message stays and the line goes below it. Written
// through the console device, so it is spoken like the game's own texts.
void closingScreen(Console& console) {
  console.setColour(7, 0);
  console.openFile(1, "con", FileMode::Output);
  if (screenBlank(console.screen())) {
    console.moveCursor(11, 28);
    console.printText(1, "You have left the casino.", true);
    console.moveCursor(13, 26);
  } else {
    // The report's line is ended first when it has not been (the break's
    // "*Break*" after the typed money), then one empty line.
    if (console.cursor().col != 1) console.printText(1, "", true);
    int row = std::min(console.cursor().row + 1, CellScreen::kRows - 1);
    console.moveCursor(row, 1);
  }
  console.printText(1, "Press any key to play again", true);
  console.closeFile(1);
  const auto offered =
      console.offerKeys({KeyOffer::Kind::AnyKey, {}, false, false, {"Play again"}});
  for (;;) {
    std::string key = console.pollKey();
    if (!key.empty()) return;
  }
}

// What the page's failure line says of a fault that reached the top.
std::string faultText() {
  try {
    throw;
  } catch (const FatalError& e) {
    std::string text(failureText(e.failure));
    return e.where.empty() ? text : text + " in " + e.where;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unexpected fault";
  }
}

// After a fault that left no closing screen: the page's own line says so, and
// any key pressed from now on plays again.
void waitForAnyKey(WebHost& page) {
  while (page.pollKey()) {
  }
  while (!page.pollKey()) page.sleepUntil(page.monotonicNs() + 3'600'000'000'000, true);
}

}  // namespace

int main() {
  ::mkdir("/casino", 0755);
  if (::chdir("/casino") != 0) return 1;

  WebHost page;
  speech::GatheringSink speech(std::make_unique<PageSpeech>(), std::string());
  // The help document's pages are spoken as they are shown.
  ScreenCommands commands(page, page, page, speech::spokenPages(speech));
  Host host{commands, page, page, page, page, commands, speech};
  for (;;) {
    std::string fault;
    try {
      Console console(host);
      runProgram(console);
      closingScreen(console);
      continue;
    } catch (...) {
      fault = faultText();
    }
    showPageFailure(fault);
    waitForAnyKey(page);
    clearPageFailure();
  }
}
