// The speech device: the console device's text spoken, by speech-dispatcher or a command.
// The speech sink: the console layer's ConsoleTextSink that gathers the
// console-device text into utterances and hands them to a speech facility.
//
// REELIX_SPEECH chooses the facility:
//   unset, empty or "off"   no speech (the default)
//   "speechd"               speech-dispatcher, through libspeechd loaded at run time;
//                           when it cannot be reached, espeak-ng if it is installed
//   "command:<line>"        a program started once; each utterance is one line on its
//                           standard input (for example "command:espeak-ng")
//   "auto"                  the first that works of speechd and espeak-ng; where the
//                           system has a voice of its own (Windows), that voice
//   "sapi"                  the system's own voice (Windows: SAPI), where there is one
// REELIX_SPEECH_RATE (-100 to 100) sets speech-dispatcher's rate; unset, the
// player's own rate stays.
// REELIX_SPEECH_TEXT=raw sends the texts as the screen has them; by default
// money and numbers are put into words first (speakableText).
//
// Nothing here ever stops, slows or breaks the game: a facility that is
// missing, fails, blocks or exits is left behind, and note() says what went
// wrong in one plain line. What is known when the sink is made (which
// facility speaks, why one could not) is in note() from the start.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/pager.h"
#include "console/host.h"
#include "devices/speech/speech_backend.h"
#include "devices/speech/speechd_backend.h"
#include "devices/speech/utterances.h"

namespace reelix::speech {

class SpeechSink : public ConsoleTextSink {
 public:
  // What failed, in one plain line for standard error, or an empty text when
  // all is well. Meant for the end of the run: a facility can fail at any time.
  virtual std::string note() const { return {}; }
  // Whether anything is said at all (a facility was found).
  virtual bool speaks() const { return false; }
};

// A page of text as lines to be said: a row that begins with a small letter
// goes on the line before it (a sentence wrapped at the edge of the page);
// blank rows and rows of signs only (underlining) go. Rows separated by "\n", lines ended by
// "\r\n".
std::string pageForTheEar(std::string_view cp437Page);

// The game's own pager and commands, heard: each page of the help document,
// and each line a command prints, is said as it is shown; a key taken there
// cuts it short, as any key does.
PagerCallbacks spokenPages(ConsoleTextSink& sink);

// How an utterance is sent: put into words for the ear, or as it is.
enum class SpokenText { Words, Raw };

// Gathers utterances and passes them to a backend (none: nothing is said).
class GatheringSink final : public SpeechSink {
 public:
  GatheringSink(std::unique_ptr<SpeechBackend> backend, std::string setupNote,
                SpokenText text = SpokenText::Words);
  void write(std::string_view cp437Bytes) override;
  void gameWaits() override;
  void keyTaken() override;
  std::string note() const override;
  bool speaks() const override { return backend_ != nullptr; }

 private:
  UtteranceGatherer gatherer_;
  std::unique_ptr<SpeechBackend> backend_;
  std::string setupNote_;
  SpokenText text_;
  bool spokenSinceCancel_ = false;
};

struct SpeechSettings {
  // REELIX_SPEECH, REELIX_SPEECH_RATE and REELIX_SPEECH_TEXT; any may be null.
  const char* speech = nullptr;
  const char* rate = nullptr;
  const char* text = nullptr;
  // The speech command that stands in for speech-dispatcher, used when its
  // program is found on PATH.
  std::vector<std::string> fallback{"espeak-ng"};
  // How speech-dispatcher is reached.
  std::optional<SpeechdApi> (*loadSpeechd)(std::string& error) = &speech::loadSpeechd;
  SpeechdTimeouts timeouts{};
  // The system's own voice (SAPI on Windows), or null where there is none:
  // given the rate asked for (-100 to 100, unset for the player's own), it
  // returns the voice, or null and why.
  std::unique_ptr<SpeechBackend> (*systemVoice)(std::optional<int> rate,
                                                std::string& why) = nullptr;
};

// The sink for the settings. Waits for speech-dispatcher's connection when it
// is asked for. Never null itself and never throws.
std::unique_ptr<SpeechSink> makeSpeechSink(const SpeechSettings& settings);
inline std::unique_ptr<SpeechSink> makeSpeechSink(const char* speech, const char* rate) {
  SpeechSettings settings;
  settings.speech = speech;
  settings.rate = rate;
  return makeSpeechSink(settings);
}

// Whether a program of that name (or path) can be started from PATH.
bool programInstalled(const std::string& name);

}  // namespace reelix::speech
