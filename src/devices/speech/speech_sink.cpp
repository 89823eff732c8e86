#include "devices/speech/speech_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "devices/speech/command_backend.h"
#include "devices/speech/speechd_backend.h"
#include "platform/settings_table.h"

namespace reelix::speech {

GatheringSink::GatheringSink(std::unique_ptr<SpeechBackend> backend, std::string setupNote,
                             SpokenText text)
    : backend_(std::move(backend)), setupNote_(std::move(setupNote)), text_(text) {}

void GatheringSink::write(std::string_view cp437Bytes) {
  // Without a backend the text is dropped here, so the gatherer does not grow through a silent
  // run.
  if (backend_) gatherer_.write(cp437Bytes);
}

void GatheringSink::gameWaits() {
  if (!backend_) return;
  std::string utterance = gatherer_.takeUtterance();
  if (text_ == SpokenText::Words) utterance = speakableText(utterance);
  // An empty utterance is not sent and does not set the flag, since it gives a later key nothing
  // to silence.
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

// Works row by row; lineOpen is true while the last line in out still lacks its "\r\n". For
// example "The reels\nspin.\n-----\nBets" becomes "The reels spin.\r\nBets\r\n": the small s joins
// its row to the one before, and the dashes close the line.
std::string pageForTheEar(std::string_view cp437Page) {
  std::string out;
  bool lineOpen = false;
  while (!cp437Page.empty()) {
    // The last row may lack its newline; both minimums then stop at the end of the page, which
    // ends the loop.
    std::size_t end = std::min(cp437Page.find('\n'), cp437Page.size());
    std::string_view row = cp437Page.substr(0, end);
    cp437Page.remove_prefix(std::min(end + 1, cp437Page.size()));
    // A blank row gives npos here, but it also has no letter or digit, so the loop moves on before
    // first is used.
    std::size_t first = row.find_first_not_of(" \t\r");
    const bool saysNothing = std::none_of(row.begin(), row.end(), [](char c) {
      auto code = static_cast<unsigned char>(c);
      return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
             (code >= 0x80 && code <= 0xA5);
    });
    if (saysNothing) {
      // A blank row, or one of signs only (an underline, a frame), ends a
      // paragraph. Letters and digits, the accented ones of code page 437 too,
      // are what can be said.
      if (lineOpen) out += "\r\n";
      lineOpen = false;
      continue;
    }
    const bool continues = row[first] >= 'a' && row[first] <= 'z';
    if (lineOpen) out += continues ? " " : "\r\n";
    out += row.substr(first);
    lineOpen = true;
  }
  if (lineOpen) out += "\r\n";
  return out;
}

// The callbacks hold the sink by reference, so it must outlive them.
PagerCallbacks spokenPages(ConsoleTextSink& sink) {
  PagerCallbacks callbacks;
  callbacks.shown = [&sink](std::string_view cp437) {
    sink.write(pageForTheEar(cp437));
    // The page is on the screen and the pager waits for a key.
    sink.gameWaits();
  };
  callbacks.keyTaken = [&sink] { sink.keyTaken(); };
  return callbacks;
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
  const std::string v = checkSetting("REELIX_SPEECH_RATE", text).value;
  // An empty value must be caught before stoi, which throws when it finds no number.
  if (v.empty()) return std::nullopt;
  return std::stoi(v);
}

}  // namespace

namespace {

// Notes joined into one line.
struct Notes {
  std::string text;
  void add(const std::string& note) {
    if (note.empty()) return;
    if (!text.empty()) text += "; ";
    text += note;
  }
};

// speech-dispatcher, connected; or nothing, and why.
std::unique_ptr<SpeechBackend> connectSpeechd(const SpeechSettings& settings,
                                              std::optional<int> rate, std::string& why) {
  std::string error;
  std::optional<SpeechdApi> api = settings.loadSpeechd(error);
  if (!api) {
    why = error;
    return nullptr;
  }
  auto backend = std::make_unique<SpeechdBackend>(*api, rate, settings.timeouts);
  // Blocks until the connection opens, fails or times out. On failure the backend is destroyed on
  // return, and its destructor may wait the farewell time as well: with the default timeouts,
  // about 11 seconds in all.
  why = backend->awaitConnection();
  if (!why.empty()) return nullptr;
  return backend;
}

}  // namespace

std::unique_ptr<SpeechSink> makeSpeechSink(const SpeechSettings& settings) {
  // Values not in an accepted form are the default here; the program's
  // start reports them.
  const std::string choice = checkSetting("REELIX_SPEECH", settings.speech).value;
  const char* rate = settings.rate;
  const bool rateGiven = rate && *rate;
  if (choice.empty() || choice == "off")
    return std::make_unique<GatheringSink>(nullptr, std::string());

  Notes notes;
  const SpokenText text = checkSetting("REELIX_SPEECH_TEXT", settings.text).value == "raw"
                              ? SpokenText::Raw
                              : SpokenText::Words;
  // Reads notes.text when called, so a note has to be added before the return that calls this.
  auto sink = [&](std::unique_ptr<SpeechBackend> backend) {
    return std::make_unique<GatheringSink>(std::move(backend), notes.text, text);
  };

  // The rate asked for, when it is one; a note when it is not.
  auto askedRate = [&] {
    std::optional<int> parsed = parseRate(rate);
    // A rate of "fast" parses to nothing and is noted; an unset or empty one gives no note.
    if (rateGiven && !parsed)
      notes.add("REELIX_SPEECH_RATE=\"" + std::string(rate) +
                "\" is not a number from -100 to 100; the speech rate was left as it was");
    return parsed;
  };
  const bool automatic = choice == "auto";
  if (settings.systemVoice && (choice == "sapi" || automatic)) {
    const std::optional<int> parsedRate = askedRate();
    std::string why;
    if (auto backend = settings.systemVoice(parsedRate, why)) {
      if (automatic) notes.add("speaking through the Windows voice (REELIX_SPEECH=auto)");
      return sink(std::move(backend));
    }
    notes.add(std::string(automatic ? "speech is off (REELIX_SPEECH=auto): " : "speech is off: ") +
              why);
    // A system voice that fails ends the search: even "auto" does not go on to speech-dispatcher
    // from here.
    return sink(nullptr);
  }
  if (choice == "speechd" || automatic) {
    const std::optional<int> parsedRate = askedRate();
    std::string why;
    if (auto backend = connectSpeechd(settings, parsedRate, why)) {
      if (automatic) notes.add("speaking through speech-dispatcher (REELIX_SPEECH=auto)");
      return sink(std::move(backend));
    }
    const std::vector<std::string>& fallback = settings.fallback;
    if (!fallback.empty() && programInstalled(fallback[0])) {
      const std::string& name = fallback[0];
      notes.add(automatic ? "speaking through " + name + " (REELIX_SPEECH=auto), since " + why
                          : why + "; speaking through " + name + " instead");
      if (rateGiven) notes.add("REELIX_SPEECH_RATE applies to speech-dispatcher only");
      return sink(std::make_unique<CommandBackend>(fallback));
    }
    std::string missing =
        fallback.empty() ? std::string() : ", and " + fallback[0] + " is not installed";
    notes.add(std::string(automatic ? "speech is off (REELIX_SPEECH=auto): " : "speech is off: ") +
              why + missing);
    return sink(nullptr);
  }

  constexpr std::string_view kCommand = "command:";
  // "command:espeak-ng" leaves "espeak-ng" to be split. A choice shorter than the prefix does no
  // harm, as substr stops at the end of the text.
  if (choice.substr(0, kCommand.size()) == kCommand) {
    std::vector<std::string> argv =
        splitCommandLine(std::string_view(choice).substr(kCommand.size()));
    if (argv.empty()) {
      notes.add("speech is off: REELIX_SPEECH=\"" + std::string(choice) +
                "\" names no command (or a quote is not closed)");
      return sink(nullptr);
    }
    if (rateGiven)
      notes.add(
          "REELIX_SPEECH_RATE applies to speechd only; give a speech command its rate "
          "in its own command line");
    return sink(std::make_unique<CommandBackend>(std::move(argv)));
  }

  // Reached with "sapi" only when settings.systemVoice is null, as the branch for it above returns
  // either way.
  if (choice == "sapi")
    notes.add("speech is off: REELIX_SPEECH=sapi is the Windows voice, and this is not Windows");
  return sink(nullptr);
}

}  // namespace reelix::speech
