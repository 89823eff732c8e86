/*
 * Plays the whole game on a headless host, in a scratch folder named after the process and holding
 * a copy of the wheel file. One routine answers each prompt by reading the presented screen
 * whenever the host is idle; the other queues its keys before the game starts. In both,
 * ScriptExhausted is the ordinary way out, and the scratch folder is left before it is deleted.
 */
#include "scripted_visit.h"

#include <unistd.h>

#include <stdexcept>
#include <string>

#include "console/console.h"
#include "game/game.h"

namespace reelix {

namespace fs = std::filesystem;

ScriptedVisit::ScriptedVisit() {
  host.setTimeOfDay(21, 4, 30);
}

void ScriptedVisit::run(const fs::path& wheelFile, Display* display) {
  const fs::path wheel = fs::absolute(wheelFile);
  const fs::path home = fs::current_path();
  const fs::path work = fs::temp_directory_path() / ("reelix-visit-" + std::to_string(::getpid()));
  fs::create_directories(work);
  fs::copy_file(wheel, work / "sltwheel.dat", fs::copy_options::overwrite_existing);
  fs::current_path(work);

  int coinPrompts = 0;
  bool ended = false;
  // The player answers whatever the screen asks.
  host.onIdle = [&] {
    const CellScreen& screen = host.presented();
    if (screen.bytes(22, 1, 16) == "OK, and how much") {
      host.type("5\r");
    } else if (screen.text().find("or press M for more information") != std::string::npos) {
      host.type("n");
    } else if (screen.bytes(20, 20, 8) == "Press #1") {
      host.type("1");
    } else if (screen.bytes(22, 20, 26) == "Press Enter to insert coin") {
      // The count advances only while a callback is set. The flag lets the handler of
      // ScriptExhausted tell this wanted end from a prompt with no answer.
      if (atCoinPrompt && !atCoinPrompt(++coinPrompts)) {
        ended = true;
        return false;
      }
      host.pushKey("\r");
    } else if (screen.bytes(22, 20, 27) == "Press Enter to pull the arm") {
      host.pushKey("\r");
    } else {
      return false;
    }
    return true;
  };
  std::string failure;
  try {
    Host wired = host.host();
    // A given display takes only the first place; the headless host still serves the other six.
    Console console(display ? Host{*display, host, host, host, host, host, host} : wired);
    runProgram(console);
    failure = "the game ended by itself";
  } catch (const ScriptExhausted&) {
    if (!ended) failure = "the game stopped where the player has no answer";
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // A fatal note outranks whatever reason was found above.
  if (!host.fatalNote.empty()) failure = host.fatalNote;
  fs::current_path(home);
  fs::remove_all(work);
  if (!failure.empty()) throw std::runtime_error(failure);
}

void playKeys(HeadlessHost& host, const fs::path& wheelFile, const std::string& keys) {
  // Made absolute while the caller's folder is still current, because its parent is where the
  // function goes at the end.
  const fs::path wheel = fs::absolute(wheelFile);
  const fs::path work = fs::temp_directory_path() / ("reelix-keys-" + std::to_string(::getpid()));
  fs::create_directories(work);
  fs::copy_file(wheel, work / "sltwheel.dat", fs::copy_options::overwrite_existing);
  fs::current_path(work);
  for (char k : keys) host.thenStep([&host, k] { host.pushKey(std::string(1, k)); });
  try {
    Console console(host.host());
    runProgram(console);
  } catch (const ScriptExhausted&) {
    // The keys are used up: the screen stands as the player sees it now.
  }
  fs::current_path(wheel.parent_path());
  fs::remove_all(work);
}

}  // namespace reelix
