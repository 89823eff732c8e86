/*
 * Speaks console text at the moments the game waits for input, and hushes it once a key is taken.
 * Text written in between piles up in the gatherer; gameWaits takes it out as one utterance for
 * the backend, and keyTaken cancels if something was said since the last cancel. makeSpeechSink
 * picks the backend from the settings; when it cannot, it still returns a sink, one without a
 * backend that drops all text and gives the reason through note().
 */
#include "console/speech/speech_sink.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/speech/command_backend.h"
#include "console/speech/speechd_backend.h"

namespace reelix::speech {

GatheringSink::GatheringSink(std::unique_ptr<SpeechBackend> backend, std::string setupNote)
    : backend_(std::move(backend)), setupNote_(std::move(setupNote)) {}

void GatheringSink::write(std::string_view cp437Bytes) {
  // Without a backend gameWaits takes nothing out, so text gathered here would pile up for the
  // whole run.
  if (backend_) gatherer_.write(cp437Bytes);
}

void GatheringSink::gameWaits() {
  if (!backend_) return;
  std::string utterance = gatherer_.takeUtterance();
  // Blank text leaves spokenSinceCancel_ alone, so the next key does not cancel on its account.
  if (utterance.empty()) return;
  backend_->say(utterance);
  spokenSinceCancel_ = true;
}

void GatheringSink::keyTaken() {
  // A run of keys (the keyboard being drained) needs one cancel, not many.
  if (!backend_ || !spokenSinceCancel_) return;
  backend_->cancel();
  spokenSinceCancel_ = false;
}

std::string GatheringSink::note() const {
  std::string text = setupNote_;
  std::string backendNote = backend_ ? backend_->note() : std::string();
  if (!text.empty() && !backendNote.empty()) text += "; ";
  text += backendNote;
  return text.empty() ? text : "reelix: " + text;
}

namespace {

std::optional<int> parseRate(const char* text) {
  if (!text || !*text) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // An overflow shows in errno, which is why it is cleared first. Trailing characters are refused,
  // so "50x" gives nothing, and so does a lone blank, where end stays at the start.
  if (errno != 0 || *end != '\0' || value < -100 || value > 100) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::unique_ptr<SpeechSink> makeSpeechSink(const char* setting, const char* rate) {
  const std::string_view choice = setting ? setting : "";
  const bool rateGiven = rate && *rate;
  if (choice.empty() || choice == "off")
    return std::make_unique<GatheringSink>(nullptr, std::string());

  if (choice == "speechd") {
    // An empty result means either no rate or a bad one; rateGiven tells them apart, and a bad one
    // leaves speech on with a note.
    std::optional<int> parsedRate = parseRate(rate);
    std::string setupNote;
    if (rateGiven && !parsedRate)
      setupNote = "REELIX_SPEECH_RATE=\"" + std::string(rate) +
                  "\" is not a number from -100 to 100; the speech rate was left as it was";
    std::string error;
    std::optional<SpeechdApi> api = loadSpeechd(error);
    if (!api) {
      std::string off = "speech is off: " + error;
      return std::make_unique<GatheringSink>(nullptr,
                                             setupNote.empty() ? off : setupNote + "; " + off);
    }
    return std::make_unique<GatheringSink>(std::make_unique<SpeechdBackend>(*api, parsedRate),
                                           setupNote);
  }

  constexpr std::string_view kCommand = "command:";
  // substr shortens itself to the text there is, so a setting shorter than the prefix compares
  // unequal.
  if (choice.substr(0, kCommand.size()) == kCommand) {
    std::vector<std::string> argv = splitCommandLine(choice.substr(kCommand.size()));
    if (argv.empty())
      return std::make_unique<GatheringSink>(
          nullptr, "speech is off: REELIX_SPEECH=\"" + std::string(choice) +
                       "\" names no command (or a quote is not closed)");
    std::string setupNote;
    if (rateGiven)
      setupNote =
          "REELIX_SPEECH_RATE applies to speechd only; give a speech command its rate "
          "in its own command line";
    return std::make_unique<GatheringSink>(std::make_unique<CommandBackend>(std::move(argv)),
                                           setupNote);
  }

  return std::make_unique<GatheringSink>(
      nullptr, "speech is off: REELIX_SPEECH=\"" + std::string(choice) +
                   "\" is none of off, speechd and command:<command line>");
}

}  // namespace reelix::speech
