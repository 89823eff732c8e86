// The speechd backend against a real speech-dispatcher of the test's own: its
// own socket, configuration and output module, which writes down what it is
// asked to say instead of sounding it. Skipped where speech-dispatcher is not
// installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "commands/pager.h"
#include "console/console.h"
#include "devices/speech/speech_sink.h"
#include "devices/speech/speechd_backend.h"
#include "hosts/headless/headless_host.h"

// Handed to posix_spawn so that the server inherits the test's environment.
extern char** environ;

namespace reelix::speech {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* kServer = "/usr/bin/speech-dispatcher";
const char* kGenericModule = "/usr/lib/speech-dispatcher-modules/sd_generic";

// Each test gets a fresh server in a directory of its own. SPEECHD_ADDRESS leads the sink to that
// server's socket, and what the voice is asked to say ends up in said.txt, which said() reads
// back.
class PrivateSpeechd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!fs::exists(kServer) || !fs::exists(kGenericModule) || !loadSpeechd(error))
      GTEST_SKIP() << "speech-dispatcher is not installed";
    // The process id keeps test processes running side by side apart. Leftovers are removed
    // because an old socket file would end the wait for the server too early.
    dir_ = fs::temp_directory_path() / ("reelix_speechd_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "conf" / "modules");
    said_ = dir_ / "said.txt";
    socket_ = dir_ / "socket";
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the server starts and reads it.
    std::ofstream(dir_ / "conf" / "speechd.conf")
        << "LogLevel 3\nLogDir \"" << dir_.string() << "\"\n"
        << "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
        << "AddModule \"logger\" \"sd_generic\" \"logger.conf\"\n"
        << "DefaultModule logger\nDefaultLanguage \"en\"\n";
    // synthesis() is virtual and is called here rather than in a constructor, so a derived
    // fixture's voice is the one written down.
    std::ofstream(dir_ / "conf" / "modules" / "logger.conf")
        << "GenericExecuteSynth \"" << synthesis() << "\"\nGenericMaxChunkLength 10000\n"
        << "AddVoice \"en\" \"MALE1\" \"logger\"\n"
        << "GenericLanguage \"en\" \"english\" \"utf-8\"\n";

    // Named strings, because argv keeps pointers into them until the spawn.
    std::string conf = (dir_ / "conf").string(), sock = socket_.string(),
                pid = (dir_ / "pid").string();
    // With -s the server stays in the foreground, so server_ is the process that TearDown has to
    // signal; -t 0 keeps it from leaving while it has no clients.
    const char* argv[] = {kServer, "-s",         "-t", "0",         "-C",   conf.c_str(),
                          "-S",    sock.c_str(), "-P", pid.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&server_, kServer, &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    // The socket's appearance is the sign that the server is up; the wait gives up after about ten
    // seconds.
    for (int i = 0; i < 1000 && !fs::exists(socket_); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(socket_)) << "the private speech-dispatcher did not come up";
    ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + sock).c_str(), 1);
  }

  // The voice's shell command: by default each message as one line, the rate
  // it was given, a bar, the text.
  virtual std::string synthesis() const {
    // Single quotes keep the shell from expanding $RATE and $DATA, so the module has to fill them
    // in before the command runs. The literal's four backslashes are two in the configuration
    // file.
    return "printf '%s|%s\\\\n' '$RATE' '$DATA' >> " + said_.string();
  }

  void TearDown() override {
    ::unsetenv("SPEECHD_ADDRESS");
    // TearDown also runs after a skipped or failed SetUp, when server_ may still be -1, and kill
    // with -1 would signal every process it is allowed to.
    if (server_ > 0) {
      // It may ignore SIGTERM: a short grace, then SIGKILL.
      kill(server_, SIGTERM);
      int status;
      // waitpid gives 0 while the server lives. Once the loop has reaped it, the check below gets
      // -1 instead and SIGKILL is not sent. The grace is 50 times 10 ms, half a second.
      for (int i = 0; i < 50 && waitpid(server_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(10ms);
      if (waitpid(server_, &status, WNOHANG) == 0) {
        kill(server_, SIGKILL);
        waitpid(server_, &status, 0);
      }
    }
    // Removed only after the server has ended, since it writes its log, socket and pid file here.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The lines written down so far, once there are at least n (or after a while).
  std::vector<std::string> said(std::size_t n) {
    std::vector<std::string> lines;
    // The file is read afresh each round. After about ten seconds the lines found so far are
    // returned, so a caller must check how many it got; said(0) returns at once.
    for (int i = 0; i < 1000; ++i) {
      lines.clear();
      std::ifstream in(said_);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= n) break;
      std::this_thread::sleep_for(10ms);
    }
    return lines;
  }

  fs::path dir_, said_, socket_;
  // -1 means that there is no server to stop.
  pid_t server_ = -1;
};

TEST_F(PrivateSpeechd, UtterancesArriveInOrderWithTheServersOwnRate) {
  auto sink = makeSpeechSink("speechd", nullptr);
  sink->write("You now have $\r\n 100.00\r\n");
  sink->write("Press Enter to insert coin or ESC to cash out\r\n");
  sink->gameWaits();
  sink->write("Cherry \r\n");
  sink->write("Lemon\r\n");
  sink->gameWaits();
  // Waiting for both lines also keeps the cancel below from reaching speech that has not been
  // written down yet.
  EXPECT_EQ(said(2),
            (std::vector<std::string>{
                "0.00|You now have 100 dollars, Press Enter to insert coin or ESC to cash out",
                "0.00|Cherry, Lemon"}));
  sink->keyTaken();  // cancels this connection's speech; nothing else changes
  sink->write("Pays $\r\n  0\r\n");
  sink->gameWaits();
  EXPECT_EQ(said(3).back(), "0.00|Pays no money");
  EXPECT_EQ(sink->note(), "");
}

TEST_F(PrivateSpeechd, TheRateSettingReachesTheSynthesizer) {
  auto sink = makeSpeechSink("speechd", "50");
  sink->write("Faster\r\n");
  sink->gameWaits();
  auto lines = said(1);
  ASSERT_EQ(lines.size(), 1u);
  // "0.00|" is what the default rate gives, so anything else shows that the setting arrived; the
  // scaled figure itself is not checked.
  EXPECT_NE(lines[0].substr(0, 5), "0.00|") << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].find('|')), "|Faster");
  EXPECT_EQ(sink->note(), "");
}

TEST_F(PrivateSpeechd, AServerThatDiesStopsTheSpeechNotTheGame) {
  auto sink = makeSpeechSink("speechd", nullptr);
  sink->write("Cherry\r\n");
  sink->gameWaits();
  ASSERT_EQ(said(1).size(), 1u);
  kill(server_, SIGKILL);
  int status;
  waitpid(server_, &status, 0);
  server_ = -1;
  // The next utterance finds the server gone. A key taken at once would cancel
  // it before the worker sends it, so the game's key comes after the refusal.
  sink->write("Lemon\r\n");
  sink->gameWaits();
  std::string note;
  while ((note = sink->note()).empty()) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(note, "reelix: speech-dispatcher refused to speak; speech stopped");
  // The game goes on: more text and keys find the speech stopped, at once.
  sink->write("Bar\r\n");
  sink->gameWaits();
  sink->keyTaken();
  EXPECT_EQ(sink->note(), note);
}

TEST_F(PrivateSpeechd, AnAddressThatLeadsNowhereIsNotedAtOnce) {
  ::setenv("SPEECHD_ADDRESS", "carrier_pigeon:coop", 1);
  SpeechSettings settings;
  settings.speech = "speechd";
  // With no fallback command there is nothing else to speak through, so the note says that speech
  // is off.
  settings.fallback = {};
  auto sink = makeSpeechSink(settings);
  EXPECT_EQ(sink->note(),
            "reelix: speech is off: speech-dispatcher could not be reached (Unknown or "
            "unsupported communication method)");
  sink->write("Hello\r\n");
  sink->gameWaits();
  // The private server is running all the while, and the empty file shows that nothing was sent to
  // it.
  EXPECT_TRUE(said(0).empty());
}

// A voice that takes three seconds over every message: "said|" and the text
// when it starts, "done" when it has finished.
class SlowVoice : public PrivateSpeechd {
 protected:
  std::string synthesis() const override {
    return "printf 'said|%s\\\\n' '$DATA' >> " + said_.string() + "; sleep 3; echo done >> " +
           said_.string();
  }
};

TEST_F(SlowVoice, TheHelpIsHeardPageByPageAndAKeyCutsAPageShort) {
  fs::path old = fs::current_path();
  fs::current_path(dir_);
  std::string doc = "HELP\nFirst page\n";
  for (int i = 0; i < 22; ++i) doc += "and more\n";
  doc += "Second page\n";
  std::ofstream("reelix.doc") << doc;

  HeadlessHost h;
  auto sink = makeSpeechSink("speechd", nullptr);
  ScreenCommands commands(h, h, h, spokenPages(*sink));
  Console console(Host{commands, h, h, h, h, commands, *sink});
  // At the first page: the player hears it begin, then presses Space.
  h.thenStep([&] {
    // Holds the key back until the voice has begun the first page; a key pressed earlier could
    // cancel the page before it was heard at all.
    said(1);
    h.pushKey(" ");
  });
  console.runCommand("type reelix.doc|more");
  console.runCommand("echo  press any key to continue");

  std::vector<std::string> lines = said(2);
  // Restored before the assertions, because a failing ASSERT leaves the test at once and TearDown
  // deletes the directory.
  fs::current_path(old);
  std::string firstPage = "said|HELP, First page";
  for (int i = 0; i < 22; ++i) firstPage += " and more";
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], firstPage);
  // The second page right after the first began: the first was not finished.
  EXPECT_EQ(lines[1], "said|Second page");
  EXPECT_EQ(sink->note(), "");
}

}  // namespace
}  // namespace reelix::speech
