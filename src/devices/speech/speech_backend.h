// What a speech facility offers the speech sink.
#pragma once

#include <string>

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

}  // namespace reelix::speech
