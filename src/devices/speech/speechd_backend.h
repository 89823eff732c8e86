// speech-dispatcher through libspeechd. The connection lives on a worker thread:
// opening it (which may start the server) and every call that waits for the
// server's answer happen there, so the game's thread only ever queues.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "devices/speech/speech_backend.h"

namespace reelix::speech {

// The few libspeechd functions used, with the library's own argument order.
// Enumerations travel as int and the connection as an opaque pointer.
struct SpeechdApi {
  void* (*open2)(const char* clientName, const char* connectionName, const char* userName, int mode,
                 void* address, int autospawn, char** errorResult) = nullptr;
  int (*say)(void* connection, int priority, const char* text) = nullptr;
  int (*cancel)(void* connection) = nullptr;
  int (*setVoiceRate)(void* connection, int rate) = nullptr;
  void (*close)(void* connection) = nullptr;
};

// libspeechd's values.
inline constexpr int kSpdModeThreaded = 1;
inline constexpr int kSpdMessage = 2;

// Loads libspeechd.so.2; on failure returns nothing and says why in error.
std::optional<SpeechdApi> loadSpeechd(std::string& error);

// libspeechd's text for a failed connection, made fit to be read in a note:
// no "Error: " in front, no final full stop, and no empty reason where the
// server that was started refused to run without giving one.
std::string connectionFailure(const char* libspeechdError);

struct SpeechdTimeouts {
  // Opening may start the server, which takes a while.
  std::chrono::milliseconds open{10'000};
  // Any other call.
  std::chrono::milliseconds answer{5'000};
  // At the end of the run, how long to let the worker finish.
  std::chrono::milliseconds farewell{1'000};
};

class SpeechdBackend final : public SpeechBackend {
 public:
  // rate: set on the connection when given, else the player's own rate stays.
  SpeechdBackend(const SpeechdApi& api, std::optional<int> rate, SpeechdTimeouts timeouts = {});
  ~SpeechdBackend() override;
  SpeechdBackend(const SpeechdBackend&) = delete;
  SpeechdBackend& operator=(const SpeechdBackend&) = delete;

  void say(const std::string& utf8Utterance) override;
  void cancel() override;
  std::string note() const override;

  // Waits until the connection is open, at most the open timeout: an empty
  // text then, else why it could not be had (and the backend says nothing).
  std::string awaitConnection();

  // Utterances waiting at most; more are dropped until the worker catches up.
  static constexpr std::size_t kQueueLimit = 32;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace reelix::speech
