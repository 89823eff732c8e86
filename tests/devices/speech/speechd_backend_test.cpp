/*
 * Drives SpeechdBackend through a table of functions that lead to a recording fake instead of
 * libspeechd, then checks the order of the calls and the texts of the notes. The fake's functions
 * run on the backend's worker thread while the test body runs on its own. The two meet under one
 * mutex: a call is logged, the waiting side is notified, and the call may then be held to act out
 * a stuck server. A test therefore waits for a number of calls, or for close, before it reads the
 * log. The last test needs no backend and checks how connection errors are reworded.
 */
#include "devices/speech/speechd_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace reelix::speech {
namespace {

using namespace std::chrono_literals;

// A stand-in for libspeechd that records every call and can be made to hang.
struct FakeSpeechd {
  // Guards all the fields below. The tests set hold, holdOpen and failOpen without it only before
  // they construct the backend, when no worker exists yet.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> calls;
  bool failOpen = false;
  bool hold = false;      // calls after open wait until this is cleared
  bool holdOpen = false;  // so does open itself
  bool closed = false;

  // The call is logged before the wait, so a test can see that the worker has entered it while it
  // is still held there.
  void record(const std::string& call) {
    std::unique_lock lock(mutex);
    calls.push_back(call);
    changed.notify_all();
    changed.wait(lock, [&] { return !hold; });
  }
  // Both flags change under the mutex, so a waiter cannot miss the change between its check and
  // its sleep. One condition variable serves the held worker and the waiting test, hence
  // notify_all.
  void release() {
    std::lock_guard lock(mutex);
    hold = false;
    holdOpen = false;
    changed.notify_all();
  }
  // Waits (bounded) until the calls satisfy the predicate.
  template <class Pred>
  bool waitFor(Pred pred) {
    // The predicate runs with the mutex held and must not lock it again. False means that ten
    // seconds passed without a match.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return pred(calls); });
  }
  bool waitClosed() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return closed; });
  }
};

// The functions in fakeApi capture nothing and reach the running test's state through this
// pointer, which SetUp sets and TearDown clears.
FakeSpeechd* fake = nullptr;
// Only its address matters: open hands it out as the connection, and say and cancel check that
// they get it back.
int connectionToken;

SpeechdApi fakeApi() {
  SpeechdApi api;
  api.open2 = [](const char* client, const char* connection, const char* user, int mode,
                 void* address, int autospawn, char** error) -> void* {
    std::string call = std::string("open ") + client + " " + connection + (user ? " user" : "") +
                       (address ? " address" : "") + " mode=" + std::to_string(mode) +
                       " autospawn=" + std::to_string(autospawn);
    {
      // This lock ends with the block because the mutex is locked again below and is not
      // recursive.
      std::lock_guard lock(fake->mutex);
      fake->calls.push_back(call);
      fake->changed.notify_all();
      // A failed open yields no connection, so no close will follow; the test that sets this also
      // clears openSucceeds_.
      if (fake->failOpen) {
        *error = strdup("Can't connect to unix socket /nowhere");
        return nullptr;
      }
    }
    std::unique_lock lock(fake->mutex);
    // Only holdOpen is looked at here. With hold alone set, the open still succeeds and the worker
    // gets stuck in its first call after it.
    fake->changed.wait(lock, [] { return !fake->holdOpen; });
    return &connectionToken;
  };
  api.say = [](void* c, int priority, const char* text) {
    EXPECT_EQ(c, &connectionToken);
    fake->record("say " + std::to_string(priority) + " " + text);
    return 7;
  };
  api.cancel = [](void* c) {
    EXPECT_EQ(c, &connectionToken);
    fake->record("cancel");
    return 0;
  };
  api.setVoiceRate = [](void*, int rate) {
    fake->record("rate " + std::to_string(rate));
    return 0;
  };
  api.close = [](void*) {
    // Close ignores hold, and logs itself under the same lock that sets closed, so after
    // waitClosed the log already contains it.
    std::lock_guard lock(fake->mutex);
    fake->calls.push_back("close");
    fake->closed = true;
    fake->changed.notify_all();
  };
  return api;
}

class SpeechdBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = &state_; }
  // The release comes first, since a held worker could not reach close and the wait would run out.
  // The backend, a local of the test body, is gone by now, but a worker it left behind may still
  // be running.
  void TearDown() override {
    state_.release();
    // The worker must be done with the fake before it goes.
    if (openSucceeds_) {
      EXPECT_TRUE(state_.waitClosed());
    }
    fake = nullptr;
  }
  // The open counts too: three utterances make four calls, and a rate adds one more.
  static auto countIs(std::size_t n) {
    return [n](const std::vector<std::string>& calls) { return calls.size() >= n; };
  }
  FakeSpeechd state_;
  bool openSucceeds_ = true;
};

TEST_F(SpeechdBackendTest, UtterancesAreQueuedInOrderAtMessagePriorityWithThePlayersRate) {
  {
    SpeechdBackend backend(fakeApi(), std::nullopt);
    backend.say("Welcome");
    backend.say("You now have $ 100.00");
    backend.say("caf\xC3\xA9");
    ASSERT_TRUE(state_.waitFor(countIs(4)));
  }
  // Close is the worker's last call, so the log can be read below without the mutex.
  ASSERT_TRUE(state_.waitClosed());
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"open reelix main mode=1 autospawn=1",
                                                    "say 2 Welcome", "say 2 You now have $ 100.00",
                                                    "say 2 caf\xC3\xA9", "close"}));
}

TEST_F(SpeechdBackendTest, TheRateIsSetOnlyWhenAsked) {
  SpeechdBackend backend(fakeApi(), -40);
  backend.say("hello");
  ASSERT_TRUE(state_.waitFor(countIs(3)));
  std::lock_guard lock(state_.mutex);
  EXPECT_EQ(state_.calls[1], "rate -40");
  EXPECT_EQ(state_.calls[2], "say 2 hello");
}

// With "first" held in the worker, "second" and "third" can only be queued, and the cancel drops
// them. Two cancels in a row reach the server as one, which leaves four calls: open, first,
// cancel, fourth.
TEST_F(SpeechdBackendTest, ACancelDropsWhatIsQueuedAndSilencesOurOwnSpeech) {
  state_.hold = true;
  SpeechdBackend backend(fakeApi(), std::nullopt);
  backend.say("first");
  ASSERT_TRUE(state_.waitFor(countIs(2)));  // the worker is inside say("first")
  backend.say("second");
  backend.say("third");
  backend.cancel();
  backend.cancel();  // a second key before the worker got to the first
  backend.say("fourth");
  state_.release();
  ASSERT_TRUE(state_.waitFor(countIs(4)));
  std::lock_guard lock(state_.mutex);
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"open reelix main mode=1 autospawn=1",
                                                    "say 2 first", "cancel", "say 2 fourth"}));
}

TEST_F(SpeechdBackendTest, AServerThatNeverAnswersIsLeftBehindWithoutHoldingUpTheGame) {
  state_.hold = true;
  SpeechdTimeouts timeouts;
  timeouts.answer = 20ms;
  timeouts.farewell = 20ms;
  {
    SpeechdBackend backend(fakeApi(), std::nullopt, timeouts);
    backend.say("first");
    ASSERT_TRUE(state_.waitFor(countIs(2)));
    // Every call from the game returns while the worker is stuck.
    for (int i = 0; i < 100; ++i) backend.say("more");
    backend.cancel();
    std::string note;
    // The note changes only once the 20 ms answer limit has passed, so it is polled, for at least
    // five seconds if it never comes.
    for (int i = 0; i < 1000 && note.find("did not answer") == std::string::npos; ++i) {
      std::this_thread::sleep_for(5ms);
      note = backend.note();
    }
    EXPECT_NE(note.find("speech-dispatcher did not answer within 0.02 seconds; speech "
                        "stopped"),
              std::string::npos)
        << note;
    backend.say("after");
  }  // the end of the run does not wait for the stuck worker either
  state_.release();
  ASSERT_TRUE(state_.waitClosed());
  std::lock_guard lock(state_.mutex);
  EXPECT_EQ(state_.calls.back(), "close");
  EXPECT_EQ(std::count(state_.calls.begin(), state_.calls.end(), "say 2 after"), 0);
}

// The worker holds "first", so the queue starts empty: kQueueLimit utterances fit and the five
// beyond it are counted as dropped.
TEST_F(SpeechdBackendTest, ABacklogIsBoundedAndCounted) {
  state_.hold = true;
  SpeechdTimeouts timeouts;
  timeouts.farewell = 20ms;
  SpeechdBackend backend(fakeApi(), std::nullopt, timeouts);
  backend.say("first");
  ASSERT_TRUE(state_.waitFor(countIs(2)));
  for (std::size_t i = 0; i < SpeechdBackend::kQueueLimit + 5; ++i) backend.say("x");
  EXPECT_EQ(backend.note(), "5 utterances were dropped while speech-dispatcher was busy");
}

TEST_F(SpeechdBackendTest, AServerThatCannotBeReachedIsKnownOnceTheOpenReturns) {
  openSucceeds_ = false;
  state_.failOpen = true;
  SpeechdBackend backend(fakeApi(), std::nullopt);
  const std::string why =
      "speech-dispatcher could not be reached (Can't connect to unix socket /nowhere)";
  EXPECT_EQ(backend.awaitConnection(), why);
  backend.say("hello");
  EXPECT_EQ(backend.note(), why);
  std::lock_guard lock(state_.mutex);
  // The one call is the failed open; "hello" never reached the library.
  EXPECT_EQ(state_.calls.size(), 1u);
}

TEST_F(SpeechdBackendTest, AnOpenThatHangsIsGivenUpAfterTheOpenTimeout) {
  state_.holdOpen = true;
  SpeechdTimeouts timeouts;
  timeouts.open = 30ms;
  timeouts.farewell = 20ms;
  {
    SpeechdBackend backend(fakeApi(), std::nullopt, timeouts);
    EXPECT_EQ(backend.awaitConnection(), "speech-dispatcher did not answer within 0.03 seconds");
    backend.say("hello");
  }
  state_.release();  // the open returns at last: the connection is closed unused
  ASSERT_TRUE(state_.waitClosed());
  std::lock_guard lock(state_.mutex);
  EXPECT_EQ(state_.calls.back(), "close");
  // Open and close are the two calls: "hello" is not spoken even though the connection came up
  // late.
  EXPECT_EQ(state_.calls.size(), 2u);
}

TEST_F(SpeechdBackendTest, AnOpenConnectionIsReportedAsSuch) {
  SpeechdBackend backend(fakeApi(), std::nullopt);
  EXPECT_EQ(backend.awaitConnection(), "");
  EXPECT_EQ(backend.note(), "");
}

// The leading "Error:" and the "Autospawn:" label go, and the server's reason moves into brackets
// without its line end. An empty reason is said to be missing, and a null error reads the same as
// an empty one.
TEST(ConnectionFailure, LibspeechdsTextsReadAsOneClause) {
  const struct {
    const char* error;
    const char* said;
  } cases[] = {
      {"Error: Can't connect to unix socket /run/s: No such file or directory. Autospawn: "
       "Autospawn failed. Speech Dispatcher refused to start with error code, stating this as a "
       "reason: ",
       "Can't connect to unix socket /run/s: No such file or directory. Autospawn failed (the "
       "server gave no reason)"},
      {"Error: Can't connect to 127.0.0.1 on port 1 using inet sockets: Connection refused. "
       "Autospawn: Autospawn failed. Speech Dispatcher refused to start with error code, stating "
       "this as a reason: Another server is running\n",
       "Can't connect to 127.0.0.1 on port 1 using inet sockets: Connection refused. Autospawn "
       "failed (the server said: Another server is running)"},
      {"Error: Can't connect to unix socket /x: No such file or directory. Autospawn: Autospawn "
       "disabled",
       "Can't connect to unix socket /x: No such file or directory. Autospawn disabled"},
      {"Unknown or unsupported communication method",
       "Unknown or unsupported communication method"},
      {"", "no reason given"},
      {nullptr, "no reason given"},
  };
  for (const auto& c : cases) EXPECT_EQ(connectionFailure(c.error), c.said) << c.said;
}

}  // namespace
}  // namespace reelix::speech
