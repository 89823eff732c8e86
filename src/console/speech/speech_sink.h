// The speech sink: the console layer's ConsoleTextSink that gathers the
// console-device text into utterances and hands them to a speech facility.
//
// REELIX_SPEECH chooses the facility:
//   unset, empty or "off"   no speech (the default)
//   "speechd"               speech-dispatcher, through libspeechd loaded at run time
//   "command:<line>"        a program started once; each utterance is one line on its
//                           standard input (for example "command:espeak-ng")
// REELIX_SPEECH_RATE (-100 to 100) sets speech-dispatcher's rate; unset, the
// player's own rate stays.
//
// Nothing here ever stops, slows or breaks the game: a facility that is
// missing, fails, blocks or exits is left behind, and note() says what went
// wrong in one plain line.
#pragma once

#include <memory>
#include <string>

#include "console/host.h"
#include "console/speech/utterances.h"

namespace reelix::speech {

// Where utterances go. Called from the game's thread only; never waits.
class SpeechBackend {
 public:
  virtual ~SpeechBackend() = default;
  virtual void say(const std::string& utf8Utterance) = 0;
  // The player has moved on: silence what is still being said or queued.
  virtual void cancel() = 0;
  // What failed, or an empty text (the sink makes the line of it).
  virtual std::string note() const = 0;
};

class SpeechSink : public ConsoleTextSink {
 public:
  // What failed, in one plain line for standard error, or an empty text when
  // all is well. Meant for the end of the run: a facility can fail at any time.
  virtual std::string note() const { return {}; }
};

// Gathers utterances and passes them to a backend (none: nothing is said).
class GatheringSink final : public SpeechSink {
 public:
  GatheringSink(std::unique_ptr<SpeechBackend> backend, std::string setupNote);
  void write(std::string_view cp437Bytes) override;
  void gameWaits() override;
  void keyTaken() override;
  std::string note() const override;

 private:
  UtteranceGatherer gatherer_;
  std::unique_ptr<SpeechBackend> backend_;
  std::string setupNote_;
  bool spokenSinceCancel_ = false;
};

// The sink for the settings of REELIX_SPEECH and REELIX_SPEECH_RATE (either
// may be null). Never null itself and never throws.
std::unique_ptr<SpeechSink> makeSpeechSink(const char* setting, const char* rate);

}  // namespace reelix::speech
