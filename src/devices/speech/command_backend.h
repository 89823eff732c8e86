// A program of the player's choice, started once, that reads one utterance per
// line on its standard input (espeak-ng, spd-say -e, tee -a FILE, ...). The
// pipe is never waited on: when it is full the utterance is dropped.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "devices/speech/speech_backend.h"

namespace reelix::speech {

// Splits a command line into arguments the way a shell's simplest words go:
// blanks separate, '...' keeps everything, "..." keeps all but \" and \\, and
// a backslash outside quotes keeps the next character. No variables, pipes or
// redirections: for those the player names a shell ("sh -c '...'"). An
// unbalanced quote gives an empty list.
std::vector<std::string> splitCommandLine(std::string_view line);

class CommandBackend final : public SpeechBackend {
 public:
  explicit CommandBackend(std::vector<std::string> argv);
  ~CommandBackend() override;
  CommandBackend(const CommandBackend&) = delete;
  CommandBackend& operator=(const CommandBackend&) = delete;

  void say(const std::string& utf8Utterance) override;
  // A line on a pipe cannot be called back.
  void cancel() override {}
  std::string note() const override;

  std::size_t dropped() const { return dropped_; }

 private:
  bool flushPending();
  void lost(const std::string& why);
  void reap(bool wait);

  std::string name_;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string pending_;
  std::size_t dropped_ = 0;
  std::string failure_;
};

}  // namespace reelix::speech
