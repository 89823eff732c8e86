#include "devices/speech/speech_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace reelix::speech {
namespace {

namespace fs = std::filesystem;

// Logs says and cancels in one list, so their relative order can be checked. The sink owns the
// backend, so the log is borrowed from the test and must be declared before the sink.
struct RecordingBackend final : SpeechBackend {
  std::vector<std::string>* log;
  explicit RecordingBackend(std::vector<std::string>* l) : log(l) {}
  void say(const std::string& u) override { log->push_back("say " + u); }
  void cancel() override { log->push_back("cancel"); }
  std::string note() const override { return "it broke"; }
};

TEST(GatheringSink, OneCancelForARunOfKeysAndNoneBeforeAnythingWasSaid) {
  std::vector<std::string> log;
  GatheringSink sink(std::make_unique<RecordingBackend>(&log), "set-up note");
  // Nothing has been said yet, so this key must leave no "cancel" at the head of the log.
  sink.keyTaken();
  sink.write("You now have $\r\n");
  // These keys fall between two halves of one phrase: they must neither cancel nor split it, so
  // "$" and "7.50" still join into "7 dollars and 50 cents".
  for (int i = 0; i < 26; ++i) sink.keyTaken();  // the keyboard drained before the wait
  sink.write("  7.50\r\n");
  sink.gameWaits();
  // A second wait with nothing written in between must not say the phrase again.
  sink.gameWaits();
  // Only the first of these 26 keys finds speech to cut off, so the log gains a single "cancel".
  for (int i = 0; i < 26; ++i) sink.keyTaken();
  sink.write("Press Enter to pull the arm\r\n");
  sink.gameWaits();
  sink.keyTaken();
  EXPECT_EQ(log, (std::vector<std::string>{"say You now have 7 dollars and 50 cents", "cancel",
                                           "say Press Enter to pull the arm", "cancel"}));
  EXPECT_EQ(sink.note(), "reelix: set-up note; it broke");
}

TEST(MakeSpeechSink, SettingsThatSpeakNothing) {
  const struct {
    const char* setting;
    const char* rate;
    const char* note;
  } cases[] = {
      {nullptr, nullptr, ""},
      {"", "20", ""},
      {"off", nullptr, ""},
      // Not an accepted value: off (the program's start says so).
      {"espeak", nullptr, ""},
      {"command:", nullptr,
       "reelix: speech is off: REELIX_SPEECH=\"command:\" names no command (or a quote is not "
       "closed)"},
      {"command:sh -c 'cat", nullptr,
       "reelix: speech is off: REELIX_SPEECH=\"command:sh -c 'cat\" names no command (or a quote "
       "is not closed)"},
  };
  for (const auto& c : cases) {
    auto sink = makeSpeechSink(c.setting, c.rate);
    ASSERT_TRUE(sink);
    // Even with speech off the sink is a real object, and the game's calls on it must neither fail
    // nor change the note.
    sink->write("Hello\r\n");
    sink->gameWaits();
    sink->keyTaken();
    EXPECT_EQ(sink->note(), c.note) << (c.setting ? c.setting : "(unset)");
  }
}

TEST(MakeSpeechSink, ACommandSpeaksAndARateForItIsPointedOut) {
  fs::path file = fs::temp_directory_path() / ("reelix_speech_sink_" + std::to_string(getpid()));
  // The command appends, so a file left by an earlier process with the same id would supply the
  // first line read below.
  fs::remove(file);
  {
    // The sink lives only in this block. The file is read after it, which relies on the sink's end
    // having let cat finish writing.
    auto sink = makeSpeechSink(("command:sh -c 'cat >> \"" + file.string() + "\"'").c_str(), "30");
    sink->write("Pays $\r\n  5.00\r\n");
    sink->gameWaits();
    EXPECT_EQ(sink->note(),
              "reelix: REELIX_SPEECH_RATE applies to speechd only; give a speech command its rate "
              "in its own command line");
  }
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "Pays 5 dollars");
  fs::remove(file);
}

// Stand-ins for libspeechd: one that is not installed, one whose server
// cannot be reached, one that takes every utterance.
std::optional<SpeechdApi> notInstalled(std::string& error) {
  error = "libspeechd.so.2 could not be loaded (no such file)";
  return std::nullopt;
}
std::optional<SpeechdApi> unreachable(std::string&) {
  SpeechdApi api;
  // Loading succeeds here and only connecting fails, unlike notInstalled. The message is heap
  // memory from strdup because a receiver may free it; a literal would not survive that.
  api.open2 = [](const char*, const char*, const char*, int, void*, int, char** error) -> void* {
    *error = strdup(
        "Error: Can't connect to unix socket /nowhere: No such file or directory. "
        "Autospawn: Autospawn disabled");
    return nullptr;
  };
  return api;
}
// Only its address matters: a non-null handle that stands for an open connection.
int connectionToken;
// What the reachable one was given, from its worker thread.
std::mutex speechdMutex;
std::vector<std::string>* speechdSaid = nullptr;
// Polls for up to 1000 times 5 ms, about 5 seconds, then returns whatever is there so that the
// caller's comparison fails readably. The lock is dropped before each sleep, or the worker could
// not add anything. With 0 it returns at once.
std::vector<std::string> heardBySpeechd(std::size_t atLeast) {
  for (int i = 0; i < 1000; ++i) {
    {
      std::lock_guard lock(speechdMutex);
      if (speechdSaid->size() >= atLeast) return *speechdSaid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard lock(speechdMutex);
  return *speechdSaid;
}
std::optional<SpeechdApi> reachable(std::string&) {
  SpeechdApi api;
  api.open2 = [](const char*, const char*, const char*, int, void*, int, char**) -> void* {
    return &connectionToken;
  };
  // A positive result is libspeechd's message number, meaning the text was accepted; -1 would mean
  // failure.
  api.say = [](void*, int, const char* text) {
    std::lock_guard lock(speechdMutex);
    speechdSaid->push_back(text);
    return 1;
  };
  api.cancel = [](void*) { return 0; };
  api.setVoiceRate = [](void*, int) { return 0; };
  api.close = [](void*) {};
  return api;
}

TEST(MakeSpeechSink, SpeechdOrAutoFallBackToTheSpeechCommandWhenItIsInstalled) {
  fs::path file = fs::temp_directory_path() / ("reelix_speech_choice_" + std::to_string(getpid()));
  const std::vector<std::string> appendToFile = {"sh", "-c", "cat >> '" + file.string() + "'"};
  const std::vector<std::string> missing = {"reelix-no-such-speech-program"};
  // The raw error after tidying: the leading "Error: " and the doubled "Autospawn: " are gone.
  const std::string why =
      "speech-dispatcher could not be reached (Can't connect to unix socket /nowhere: No such file "
      "or directory. Autospawn disabled)";
  const struct {
    const char* speech;
    std::optional<SpeechdApi> (*load)(std::string&);
    std::vector<std::string> fallback;
    std::string note;
    const char* toSpeechd;  // what reached speech-dispatcher, else the speech command
  } cases[] = {
      {"speechd", reachable, appendToFile, "", "Pays 5 dollars"},
      {"auto", reachable, appendToFile, "speaking through speech-dispatcher (REELIX_SPEECH=auto)",
       "Pays 5 dollars"},
      {"speechd", unreachable, appendToFile, why + "; speaking through sh instead", nullptr},
      {"auto", unreachable, appendToFile, "speaking through sh (REELIX_SPEECH=auto), since " + why,
       nullptr},
      {"speechd", notInstalled, appendToFile,
       "libspeechd.so.2 could not be loaded (no such file); speaking through sh instead", nullptr},
      {"speechd", unreachable, missing,
       "speech is off: " + why + ", and reelix-no-such-speech-program is not installed", nullptr},
      {"auto", notInstalled, missing,
       "speech is off (REELIX_SPEECH=auto): libspeechd.so.2 could not be loaded (no such file), "
       "and reelix-no-such-speech-program is not installed",
       nullptr},
      {"speechd", unreachable, {}, "speech is off: " + why, nullptr},
  };
  for (const auto& c : cases) {
    // Declared outside the sink's block, so the worker never writes to a dead vector.
    std::vector<std::string> said;
    speechdSaid = &said;
    fs::remove(file);
    SpeechSettings settings;
    settings.speech = c.speech;
    settings.loadSpeechd = c.load;
    settings.fallback = c.fallback;
    {
      auto sink = makeSpeechSink(settings);
      // Known before anything is said.
      EXPECT_EQ(sink->note(), c.note.empty() ? "" : "reelix: " + c.note) << c.note;
      sink->write("Pays $\r\n  5.00\r\n");
      sink->gameWaits();
      // The worker delivers on its own time, so wait while the sink still exists rather than race
      // its destruction.
      if (c.toSpeechd) heardBySpeechd(1);
    }
    // When no command ran the file does not exist; getline then fails and leaves the line empty,
    // which is what those cases expect.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    if (c.toSpeechd) {
      EXPECT_EQ(heardBySpeechd(1), std::vector<std::string>{c.toSpeechd}) << c.note;
      EXPECT_EQ(line, "") << c.note;
    } else {
      EXPECT_TRUE(heardBySpeechd(0).empty()) << c.note;
      // The missing program and the empty fallback both differ from appendToFile, so both expect
      // silence.
      EXPECT_EQ(line, c.fallback == appendToFile ? "Pays 5 dollars" : "") << c.note;
    }
  }
  speechdSaid = nullptr;
  fs::remove(file);
}

TEST(MakeSpeechSink, TheTextSetting) {
  const struct {
    const char* text;
    const char* said;
    const char* note;
  } cases[] = {
      {nullptr, "Press number 1", ""},
      {"", "Press number 1", ""},
      {"raw", "Press #1", ""},
      // Not an accepted value: the default (the program's start says so).
      {"plain", "Press number 1", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> said;
    speechdSaid = &said;
    SpeechSettings settings;
    settings.speech = "speechd";
    settings.text = c.text;
    settings.loadSpeechd = reachable;
    {
      auto sink = makeSpeechSink(settings);
      EXPECT_EQ(sink->note(), c.note);
      sink->write("Press #1\r\n");
      sink->gameWaits();
      // Comparing the whole list also shows that the phrase arrived as one utterance.
      EXPECT_EQ(heardBySpeechd(1), std::vector<std::string>{c.said});
    }
  }
  speechdSaid = nullptr;
}

// A sentence's next line is joined on with one space, whether indented equally or deeper, while
// key entries such as "N   Nickel" keep their own lines and inner spacing. Rows of "-", "=" or
// \xC4 vanish, yet \x82t\xE9 passes through untouched, so a high byte alone does not make an
// underline. A page of only blanks and rules gives an empty string.
TEST(PageForTheEar, WrappedSentencesRunOnAndUnderlinesGo) {
  const struct {
    const char* page;
    const char* lines;
  } cases[] = {
      {"THE KEYS\n--------\n  Press T to switch\n  the speaking.\n\n  N   Nickel\n  D   Dime",
       "THE KEYS\r\nPress T to switch the speaking.\r\nN   Nickel\r\nD   Dime\r\n"},
      {"  T      switch the\n         prompts\n\xC4\xC4\xC4\n\x82t\xE9",
       "T      switch the prompts\r\n\x82t\xE9\r\n"},
      {"\n   \n====\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pageForTheEar(c.page), c.lines) << c.page;
}

}  // namespace
}  // namespace reelix::speech
