// A scripted visit on the headless host, for pictures and measurements: the
// player walks in at 21:04:30 on the virtual clock, takes a nickel machine with
// $5 and the keyboard, and presses Enter at every coin and pull prompt. The
// reels stop in the same places on every run.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "hosts/headless/headless_host.h"

namespace reelix {

class ScriptedVisit {
 public:
  ScriptedVisit();

  HeadlessHost host;
  // Called at every coin prompt with its count, from 1; returns false to end
  // the visit there.
  std::function<bool(int coinPrompt)> atCoinPrompt;

  // Plays in a scratch folder holding a copy of the wheel file, and comes back
  // to the current folder. With a display, the game draws on it instead of on
  // the host's own (it should pass the screens on to host.present). Throws
  // std::runtime_error when the game stops anywhere but where atCoinPrompt
  // ended it.
  void run(const std::filesystem::path& wheelFile, Display* display = nullptr);
};

// Plays a row of keys on the host, one key each time the game waits for the
// player, in a scratch folder holding a copy of the wheel file; then comes back
// to the wheel file's folder. The screen stands in host.presented() as the
// player sees it once the keys are used up.
void playKeys(HeadlessHost& host, const std::filesystem::path& wheelFile, const std::string& keys);

}  // namespace reelix
