// The program in a web page. The page's file system holds the casino folder
// with the wheel file and the help document; the game plays there as in a
// folder of its own. Leaving the casino, or a fatal failure, shows a closing
// line with a key to play again, and the next game starts from the door. A
// fault that gets past all that is named on the page's failure line, with
// the same key. Every visit is recorded, as with --record, for the page to
// save; a recording chosen on the page is replayed at the game's own pace, as
// with --replay, and its outcome shown on the page's line beside the chooser.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/recorded_play.h"
#include "commands/pager.h"
#include "console/console.h"
#include "devices/speech/speech_sink.h"
#include "game/game.h"
#include "hosts/web/web_host.h"
#include "recording/recorder.h"
#include "recording/recording.h"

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

// One visit from the door, recorded line by line for the page to save. The
// closing screen is the page's, not the game's: it is not recorded.
void playVisit(WebHost& page, speech::GatheringSink& speech) {
  // The page has no interpreter of its own: the recorder passes the commands
  // on to the game's, which takes its keys and its time from the recorder.
  struct NoInterpreter final : CommandRunner {
    Result run(const std::string&) override { return Result::CannotStart; }
  } none;
  Host shown{page, page, page, page, page, none, speech};
  recording::Recorder recorder(shown, recordPageLine);
  PagerCallbacks pages = speech::spokenPages(speech);
  pages.readHelp = recorder.recordHelp(readHelpDocument);
  // The help document's pages are spoken as they are shown.
  ScreenCommands commands(page, recorder, recorder, std::move(pages));
  recorder.passOn(commands, commands);
  std::string fault;
  try {
    Console console(recorder.host());
    recorder.finish(runProgram(console));
    closingScreen(console);
    return;
  } catch (const ReplayChosen&) {
    throw;
  } catch (...) {
    fault = faultText();
  }
  showPageFailure(fault);
  waitForAnyKey(page);
  clearPageFailure();
}

std::string fileText(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The recording the player chose, replayed on the page; the outcome is told in
// the terminal's words, and any key then plays again from the door.
void replayChosen(WebHost& page, speech::GatheringSink& speech) {
  takeChosenReplay();
  const std::string name = fileText(kChosenNameFile);
  std::string outcome;
  try {
    const recording::Recording rec = recording::readRecording(fileText(kChosenReplayFile));
    showReplayNote(name + ": replaying");
    outcome =
        playBack(rec, {page, page, speech, &page, &page}, speech::spokenPages(speech)).message;
  } catch (const recording::RecordingError& e) {
    outcome = e.what();
  }
  showReplayNote(name + ": " + outcome);
  page.offerKeys({KeyOffer::Kind::AnyKey, {}, false, false, {"Play again"}});
  waitForAnyKey(page);
}

}  // namespace

int main() {
  ::mkdir("/casino", 0755);
  if (::chdir("/casino") != 0) return 1;

  WebHost page;
  speech::GatheringSink speech(std::make_unique<PageSpeech>(), std::string());
  for (;;) {
    try {
      if (replayWaiting())
        replayChosen(page, speech);
      else
        playVisit(page, speech);
    } catch (const ReplayChosen&) {
      // The visit or replay is given up: the next turn replays the choice.
      clearPageFailure();
    }
  }
}
