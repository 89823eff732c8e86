// The Windows voice: SAPI's SpVoice through COM, speaking each utterance
// without waiting for it; a new utterance does not cut the last one short,
// the player moving on does.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "devices/speech/speech_backend.h"

namespace reelix::speech {

// The voice's rate for the game's -100 to 100 (SAPI's own runs -10 to 10).
int sapiRate(int rate);

// The voice, or null and why. `rate` unset leaves the player's own rate.
std::unique_ptr<SpeechBackend> openSapiVoice(std::optional<int> rate, std::string& why);

}  // namespace reelix::speech
