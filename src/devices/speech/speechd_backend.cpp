#include "devices/speech/speechd_backend.h"

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/process.h"
#include "platform/shared_library.h"

namespace reelix::speech {

std::optional<SpeechdApi> loadSpeechd(std::string& error) {
  // Never closed: a worker left behind at the end of the run may still be in it.
  std::string why;
  void* library = platform::loadLibrary("libspeechd.so.2", why);
  if (!library) {
    error = "libspeechd.so.2 could not be loaded (" + why + ")";
    return std::nullopt;
  }
  SpeechdApi api;
  auto bind = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
        platform::librarySymbol(library, name));
    if (!slot && error.empty()) error = std::string("libspeechd.so.2 has no ") + name;
  };
  error.clear();
  bind(api.open2, "spd_open2");
  bind(api.say, "spd_say");
  bind(api.cancel, "spd_cancel");
  bind(api.setVoiceRate, "spd_set_voice_rate");
  bind(api.close, "spd_close");
  if (!error.empty()) return std::nullopt;
  return api;
}

std::string connectionFailure(const char* libspeechdError) {
  std::string text = libspeechdError ? libspeechdError : "";
  auto trim = [&] {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '.'))
      text.pop_back();
    std::size_t start = text.find_first_not_of(" \n");
    text.erase(0, start == std::string::npos ? text.size() : start);
  };
  trim();
  if (text.rfind("Error: ", 0) == 0) text.erase(0, 7);
  const std::string refused =
      "Speech Dispatcher refused to start with error code, stating this as a reason:";
  if (std::size_t at = text.find(refused); at != std::string::npos) {
    std::string reason = text.substr(at + refused.size());
    text.erase(at);
    trim();
    reason.erase(0, reason.find_first_not_of(" \n"));
    text += reason.empty() || reason == "." ? " (the server gave no reason)"
                                            : " (the server said: " + reason + ")";
  }
  // "Autospawn: Autospawn failed" says it twice.
  if (std::size_t at = text.find("Autospawn: Autospawn"); at != std::string::npos)
    text.erase(at, 11);
  return text.empty() ? "no reason given" : text;
}

using SteadyClock = std::chrono::steady_clock;

struct SpeechdBackend::Shared {
  SpeechdApi api;
  std::optional<int> rate;
  SpeechdTimeouts timeouts;

  std::mutex mutex;
  std::condition_variable changed;
  // Utterances to say; an empty optional is a cancel.
  std::deque<std::optional<std::string>> queue;
  bool stopping = false;
  bool finished = false;
  // The connection is open.
  bool open = false;
  // Set once speech-dispatcher is given up: nothing more is queued.
  bool dead = false;
  // The call in progress on the worker, if any, and since when.
  bool inCall = false;
  bool callIsOpen = false;
  SteadyClock::time_point callStart;
  std::string failure;
  std::size_t dropped = 0;

  // With the mutex held.
  void giveUp(const std::string& why) {
    if (!dead) failure = why;
    dead = true;
    queue.clear();
  }
  // With the mutex held: a call that has gone on too long means the server is
  // not answering; stop feeding it.
  void checkOverdue() {
    if (!inCall || dead) return;
    auto limit = callIsOpen ? timeouts.open : timeouts.answer;
    if (SteadyClock::now() - callStart > limit) giveUpWaiting(limit, "; speech stopped");
  }
  void giveUpWaiting(std::chrono::milliseconds limit, const char* after) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(limit.count()) / 1000.0);
    giveUp(std::string("speech-dispatcher did not answer within ") + text + " seconds" + after);
  }
};

namespace {

void runWorker(const std::shared_ptr<SpeechdBackend::Shared>& s) {
  std::unique_lock lock(s->mutex);
  auto call = [&](bool isOpen, auto&& fn) {
    s->inCall = true;
    s->callIsOpen = isOpen;
    s->callStart = SteadyClock::now();
    lock.unlock();
    auto result = fn();
    lock.lock();
    s->inCall = false;
    return result;
  };

  char* error = nullptr;
  void* connection = call(true, [&] {
    return s->api.open2("reelix", "main", nullptr, kSpdModeThreaded, nullptr, 1, &error);
  });
  if (!connection) {
    s->giveUp("speech-dispatcher could not be reached (" + connectionFailure(error) + ")");
  } else {
    s->open = true;
  }
  std::free(error);
  s->changed.notify_all();

  if (connection && s->rate && !s->dead) {
    int rate = *s->rate;
    if (call(false, [&] { return s->api.setVoiceRate(connection, rate); }) != 0)
      s->failure = "speech-dispatcher did not take the rate from REELIX_SPEECH_RATE";
  }

  while (connection) {
    s->changed.wait(lock, [&] { return !s->queue.empty() || s->stopping || s->dead; });
    if (s->dead) break;
    if (s->queue.empty()) break;  // stopping, and nothing left to do
    std::optional<std::string> item = std::move(s->queue.front());
    s->queue.pop_front();
    if (item) {
      int id = call(false, [&] { return s->api.say(connection, kSpdMessage, item->c_str()); });
      if (id < 0 && !s->dead) s->giveUp("speech-dispatcher refused to speak; speech stopped");
    } else {
      call(false, [&] { return s->api.cancel(connection); });
    }
  }

  if (connection) {
    lock.unlock();
    s->api.close(connection);
    lock.lock();
  }
  s->finished = true;
  s->changed.notify_all();
}

}  // namespace

SpeechdBackend::SpeechdBackend(const SpeechdApi& api, std::optional<int> rate,
                               SpeechdTimeouts timeouts)
    : shared_(std::make_shared<Shared>()) {
  // A server that goes away must not take the game with it.
  platform::ignoreBrokenPipes();
  shared_->api = api;
  shared_->rate = rate;
  shared_->timeouts = timeouts;
  try {
    std::thread(runWorker, shared_).detach();
  } catch (const std::system_error&) {
    std::lock_guard lock(shared_->mutex);
    shared_->giveUp("speech is off: no thread could be started for speech-dispatcher");
    shared_->finished = true;
  }
}

SpeechdBackend::~SpeechdBackend() {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  // Utterances not yet sent are forgotten; a cancel still waiting is kept, so
  // that the key that ended the game also ends its speech.
  std::erase_if(shared_->queue, [](const auto& item) { return item.has_value(); });
  shared_->changed.notify_all();
  // The worker holds its own reference to the shared state; one still stuck in
  // a call after the farewell time is simply left behind.
  shared_->changed.wait_for(lock, shared_->timeouts.farewell, [&] { return shared_->finished; });
}

void SpeechdBackend::say(const std::string& utf8Utterance) {
  std::lock_guard lock(shared_->mutex);
  shared_->checkOverdue();
  if (shared_->dead) return;
  std::size_t waiting = 0;
  for (const auto& item : shared_->queue) waiting += item.has_value();
  if (waiting >= kQueueLimit) {
    ++shared_->dropped;
    return;
  }
  shared_->queue.emplace_back(utf8Utterance);
  shared_->changed.notify_all();
}

void SpeechdBackend::cancel() {
  std::lock_guard lock(shared_->mutex);
  shared_->checkOverdue();
  if (shared_->dead) return;
  shared_->queue.clear();
  shared_->queue.emplace_back(std::nullopt);
  shared_->changed.notify_all();
}

std::string SpeechdBackend::awaitConnection() {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait_for(lock, shared_->timeouts.open,
                            [&] { return shared_->open || shared_->dead; });
  // Still opening: the worker finds it given up when the open returns.
  if (!shared_->open && !shared_->dead) shared_->giveUpWaiting(shared_->timeouts.open, "");
  return shared_->dead ? shared_->failure : std::string();
}

std::string SpeechdBackend::note() const {
  std::lock_guard lock(shared_->mutex);
  shared_->checkOverdue();
  std::string text = shared_->failure;
  if (shared_->dropped > 0) {
    if (!text.empty()) text += "; ";
    text += std::to_string(shared_->dropped) +
            " utterances were dropped while speech-dispatcher was busy";
  }
  return text;
}

}  // namespace reelix::speech
