#include "console/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "console/pc_clock.h"
#include "hosts/headless/headless_host.h"
#include "support/temp_folder.h"

namespace reelix {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  HeadlessHost host;
  Console con{host.host()};
};

TEST_F(ConsoleTest, ConsoleDeviceKeepsEachCellsColour) {
  con.setColour(15, 0);
  con.moveCursor(6, 62);
  con.printText(kScreen, "             ", true);
  con.setColour(7, 0);
  con.openFile(1, "con", FileMode::Output);
  con.moveCursor(6, 62);
  con.printText(1, "Pays $", true);
  con.moveCursor(8, 62);
  con.printText(kScreen, "Zilch-O", true);
  EXPECT_EQ(con.screen().bytes(6, 62, 6), "Pays $");
  EXPECT_EQ(con.screen().at(6, 62).attr, makeAttr(15, 0));
  EXPECT_EQ(con.screen().at(8, 62).attr, makeAttr(7, 0));
  EXPECT_EQ(host.consoleText, "Pays $\r\n");
  // Without a line end the next piece continues on the same line.
  con.moveCursor(2, 5);
  con.printText(1, "You chose to play a ", false);
  con.printText(1, "dime", false);
  con.printText(1, " slot machine.", true);
  EXPECT_EQ(con.screen().bytes(2, 5, 38), "You chose to play a dime slot machine.");
}

// The headless host copies only the rows the console says have changed: after
// every kind of change, what it shows is the console's screen.
TEST_F(ConsoleTest, ThePresentedScreenFollowsEveryKindOfChange) {
  con.openFile(1, "con", FileMode::Output);
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"a row", [&] { con.moveCursor(3, 10), con.printText(kScreen, "row three", false); }},
      {"past the last column",
       [&] { con.moveCursor(7, 75), con.printText(kScreen, "wraps onto eight", false); }},
      {"the console device", [&] { con.moveCursor(9, 1), con.printText(1, "device", true); }},
      {"a scroll",
       [&] {
         con.moveCursor(25, 1);
         con.printText(kScreen, "bottom", true);
       }},
      {"another screen between",
       [&] {
         host.present(CellScreen{}, {});
         con.moveCursor(12, 1);
         con.printText(kScreen, "x", false);
       }},
      {"a clear", [&] { con.setColour(7, 1), con.clearScreen(); }},
      {"a line typed, shortened and scrolled",
       [&] {
         con.moveCursor(25, 70);
         // Ten keys at a time, as the keyboard's buffer takes them.
         std::vector<std::string> chunks = {"7777777777", "7777777777", "7777777777", "\b\b\b\r"};
         host.onIdle = [&] {
           if (chunks.empty()) return false;
           host.type(chunks.front());
           chunks.erase(chunks.begin());
           return true;
         };
         EXPECT_EQ(con.readLine(), std::string(27, '7'));
         host.onIdle = nullptr;
       }},
      {"a fatal report",
       [&] {
         host.pushKeyLater("k", 1'000'000'000);
         con.reportFatal({Failure::FileNotFound, "here"});
       }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    step();
    con.flush();
    EXPECT_EQ(host.presented().text(), con.screen().text());
    EXPECT_TRUE(host.presented() == con.screen());
  }
}

TEST_F(ConsoleTest, ClearScreenLeavesRow25AndUsesTheCurrentColour) {
  con.moveCursor(25, 1);
  con.printText(kScreen, "keep", false);
  con.setColour(7, 4);
  con.clearScreen();
  EXPECT_EQ(con.screen().at(1, 1).attr, makeAttr(7, 4));
  EXPECT_EQ(con.screen().bytes(25, 1, 4), "keep");
  EXPECT_EQ(con.cursor().row, 1);
  EXPECT_EQ(con.cursor().col, 1);
}

TEST_F(ConsoleTest, BlinkingForegroundsAndPrintedNumbers) {
  con.setColour(28, 0);
  con.moveCursor(1, 18);
  con.printText(kScreen, ".", false);
  EXPECT_EQ(con.screen().at(1, 18).attr, makeAttr(12, 0) | 0x80);
  con.moveCursor(12, 13);
  con.printText(kScreen, "You played the slot machine ", false);
  con.printInteger(kScreen, 12);
  con.printText(kScreen, " times", true);
  EXPECT_EQ(con.screen().bytes(12, 13, 38), "You played the slot machine  12  times");
  con.moveCursor(10, 40);
  con.printFormatted(kScreen, "###.##", -0.2f, true);
  EXPECT_EQ(con.screen().bytes(10, 40, 6), " -0.20");
}

TEST_F(ConsoleTest, TonesFollowEachOtherAndReturnAtOnce) {
  con.playTone(1250, 0.12f);
  std::int64_t afterFirst = host.now();
  con.playTone(1000, 0.12f);
  ASSERT_EQ(host.tones.size(), 2u);
  const auto& a = host.tones[0];
  const auto& b = host.tones[1];
  EXPECT_EQ(afterFirst, a.start);  // the first call returned at once
  EXPECT_EQ(b.start, a.end);       // the second starts as the first ends
  EXPECT_EQ(host.now(), a.end);    // and returned while it sounds
  EXPECT_NEAR(static_cast<double>(a.end - a.start), 0.12 / 18.2 * 1e9, 1);
  con.beep();
  EXPECT_EQ(host.bells.back(), b.end);  // the alert waits for the last tone
  EXPECT_THROW(con.playTone(20, 1), FatalError);
}

TEST_F(ConsoleTest, ClockReadingsMoveInWholeTicksAndWaitingSleeps) {
  host.setTimeOfDay(10, 0, 0);
  float a = con.clockSeconds();
  float b = con.clockSeconds();  // asked again within the tick: sleeps to the next
  EXPECT_GT(b - a, 0.01f);
  EXPECT_EQ(pcclock::tickAt(host.timeOfDayNs()),
            pcclock::tickAt(pcclock::tickStartNs(pcclock::tickAt(host.timeOfDayNs()))));
  EXPECT_EQ(con.clockText(), "10:00:00");
}

TEST_F(ConsoleTest, PollKeyNeverWaitsButAWaitingLoopSleepsUntilTheKey) {
  EXPECT_EQ(con.pollKey(), "");
  EXPECT_EQ(host.now(), 0);
  host.at(2'000'000'000, [this] { host.pushKey("x"); });
  std::string key;
  int polls = 0;
  while ((key = con.pollKey()).empty()) ++polls;
  EXPECT_EQ(key, "x");
  EXPECT_EQ(host.now(), 2'000'000'000);
  EXPECT_LT(polls, 200);  // about one poll a tick once the loop is seen waiting
  host.pushKey(std::string("\0H", 2));
  EXPECT_EQ(con.pollKey(), std::string("\0H", 2));
}

// How often a waiting loop sleeps over 2 s before its key: once when only a
// key can end it, at every tick when the stick or a trigger button can too. A
// stick loop on a host that blinks every 250 ms looks 5 times a phase (never
// more than a tick apart, the last on the blink), so 40 times; on one that
// blinks every four ticks, once a tick.
struct WaitCase {
  const char* name;
  bool readsStick;
  bool triggerOn;
  std::int64_t choreEveryNs;
  int minSleeps, maxSleeps;
};

TEST_F(ConsoleTest, AWaitingLoopWakesOnlyForWhatCanEndIt) {
  const WaitCase cases[] = {
      {"keys only", false, false, 0, 1, 1},
      {"keys only, the host blinking", false, false, 250'000'000, 1, 1},
      {"keys and the stick", true, false, 0, 36, 38},
      {"keys and the stick, the host blinking", true, false, 250'000'000, 40, 41},
      {"keys and the stick, the host blinking every four ticks", true, false, 4 * 54'925'493, 36,
       38},
      {"keys with a trigger event on", false, true, 0, 36, 38},
      {"keys with a trigger event on, the host blinking", false, true, 250'000'000, 36, 38},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.choreEveryNs = c.choreEveryNs;
    if (c.triggerOn) con.setTriggerEvent(0, true);
    host.sleeps = 0;
    host.at(host.now() + 2'000'000'000, [this] { host.pushKey("x"); });
    std::string key;
    do {
      if (c.readsStick) con.readStickY();
      key = con.pollKey();
    } while (key.empty());
    EXPECT_EQ(key, "x");
    EXPECT_GE(host.sleeps, c.minSleeps);
    EXPECT_LE(host.sleeps, c.maxSleeps);
    con.setTriggerEvent(0, false);
  }
}

// A speaker that wants the game's thread once, a while after its last tone.
class HousekeepingSpeaker final : public Speaker {
 public:
  explicit HousekeepingSpeaker(Clock& clock) : clock_(clock) {}
  void tone(double, std::int64_t, std::int64_t endNs) override { due_ = endNs + 1'000'000'000; }
  void stop() override {}
  std::int64_t housekeepingDueNs() override { return due_; }
  void housekeeping() override {
    doneAt.push_back(clock_.monotonicNs());
    due_ = Clock::kUntilKey;
  }
  std::vector<std::int64_t> doneAt;

 private:
  Clock& clock_;
  std::int64_t due_ = Clock::kUntilKey;
};

TEST(ConsoleHousekeeping, ASleepWakesForTheSpeakerAndGoesOnSleeping) {
  HeadlessHost host;
  HousekeepingSpeaker speaker(host);
  Host h = host.host();
  Console con(Host{h.display, h.keys, h.clock, speaker, h.joystick, h.commands, h.consoleText});
  con.playTone(440, 1);  // ends at about 55 ms; housekeeping due a second later
  host.at(3'000'000'000, [&host] { host.pushKey("x"); });
  std::string key;
  while ((key = con.pollKey()).empty()) {
  }
  EXPECT_EQ(key, "x");
  ASSERT_EQ(speaker.doneAt.size(), 1u);
  EXPECT_NEAR(static_cast<double>(speaker.doneAt[0]), 1.055e9, 1e6);
  EXPECT_EQ(host.now(), 3'000'000'000);
  // A key that comes before the housekeeping is due ends the sleep at once.
  con.playTone(440, 1);
  host.at(host.now() + 500'000'000, [&host] { host.pushKey("y"); });
  while ((key = con.pollKey()).empty()) {
  }
  EXPECT_EQ(key, "y");
  EXPECT_EQ(speaker.doneAt.size(), 1u);
}

TEST_F(ConsoleTest, ReadLineShowsPromptEchoAndRedo) {
  con.moveCursor(20, 56);
  host.type("1,5\r42\r");
  EXPECT_EQ(con.readLine(), "42");
  const CellScreen& s = con.screen();
  EXPECT_EQ(s.bytes(20, 56, 5), "? 1,5");
  EXPECT_EQ(s.bytes(21, 1, 15), "Redo from start");
  EXPECT_EQ(s.bytes(22, 1, 4), "? 42");
  EXPECT_EQ(con.cursor().row, 23);
  EXPECT_TRUE(host.consoleText.empty());  // the line input is direct
}

TEST_F(ConsoleTest, ReadLineRefusesPastTheLimitAndBreaksOnCtrlC) {
  con.moveCursor(22, 56);
  // Typed ten at a time as the line input takes them, with a tone sounding:
  // each refusal waits for the tone like any beep.
  int typed = 0;
  host.onIdle = [&] {
    if (typed == 300) return false;
    host.type(typed == 290 ? "7777777777\r" : "7777777777");
    typed += 10;
    return true;
  };
  con.playTone(440, 18.2f);
  std::string line = con.readLine();
  EXPECT_EQ(line.size(), 255u);
  ASSERT_EQ(host.bells.size(), 45u);
  EXPECT_GE(host.bells.front(), 1'000'000'000);
  host.onIdle = nullptr;
  host.type("12\x03");
  EXPECT_THROW(con.readLine(), BreakAtLineInput);
}

TEST_F(ConsoleTest, FatalReportWaitsForAKeyOnlyOnAnInteractiveConsole) {
  con.moveCursor(3, 10);
  host.pushKey("early");  // typed before the prompt: discarded
  host.at(1'000'000'000, [this] { host.pushKey("k"); });
  EXPECT_EQ(con.reportFatal({Failure::FileNotFound, "loadSymbolSet"}), 255);
  EXPECT_EQ(con.screen().bytes(4, 1, 14), "File not found");
  EXPECT_EQ(con.screen().bytes(6, 1, 31), "Hit any key to return to system");
  EXPECT_EQ(host.pendingKeys(), 0u);
  EXPECT_GE(host.now(), 1'000'000'000);
  EXPECT_EQ(host.fatalNote, "File not found in loadSymbolSet");

  HeadlessHost quiet;
  quiet.interactiveConsole = false;
  Console c2(quiet.host());
  EXPECT_EQ(c2.reportFatal({Failure::InputPastEndOfFile, ""}), 255);
  EXPECT_EQ(c2.screen().bytes(1, 1, 22), "Input past end of file");
  EXPECT_EQ(c2.screen().bytes(3, 1, 3), "   ");
}

TEST_F(ConsoleTest, BothReportsLeaveOneEmptyLineBeforeThePrompt) {
  // The break report's "*Break*" ends no line of its own; the fatal report's
  // message does.
  for (bool fatal : {true, false}) {
    SCOPED_TRACE(fatal ? "fatal" : "break");
    HeadlessHost h;
    Console c(h.host());
    c.openFile(1, "con", FileMode::Output);
    c.moveCursor(20, 56);
    c.printText(kScreen, "? 12", false);
    h.pushKeyLater("k", 1'000'000'000);
    if (fatal) {
      c.reportFatal({Failure::IllegalFunctionCall, ""});
    } else {
      c.reportBreak();
    }
    const std::string first = fatal ? "Illegal function call" : "*Break*";
    const int promptRow = fatal ? 23 : 22;
    EXPECT_EQ(c.screen().bytes(promptRow - 2, fatal ? 1 : 60, first.size()), first);
    EXPECT_EQ(c.screen().bytes(promptRow - 1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(c.screen().bytes(promptRow, 1, 31), "Hit any key to return to system");
    EXPECT_NE(h.consoleText.find(first + "\r\n\r\nHit any key"), std::string::npos);
    // The program has ended: a page playing again can open the console anew.
    EXPECT_FALSE(c.fileOpen(1));
  }
}

TEST_F(ConsoleTest, BackgroundsAboveSevenAreRefused) {
  con.setColour(31, 7);
  EXPECT_EQ(con.colour(), makeAttr(31, 7));
  for (auto [fg, bg] : {std::pair{7, 8}, {7, 15}, {32, 0}, {-1, 0}, {7, -1}}) {
    try {
      con.setColour(fg, bg);
      ADD_FAILURE() << fg << " on " << bg << " was accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.failure, Failure::IllegalFunctionCall);
    }
  }
  EXPECT_EQ(con.colour(), makeAttr(31, 7));
}

TEST_F(ConsoleTest, ResetWritesOutWhatIsPendingInOpenFiles) {
  const std::filesystem::path dir = makeTempFolder("reelix-console");
  std::string name = (dir / "smile.bat").string();
  con.openFile(2, name, FileMode::Output);
  con.printText(2, "@prompt $e[0m", true);
  con.resetProgram();
  EXPECT_FALSE(con.fileOpen(2));
  FILE* f = std::fopen(name.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[32] = {};
  EXPECT_GT(std::fread(buf, 1, sizeof buf - 1, f), 0u);
  std::fclose(f);
  EXPECT_STREQ(buf, "@prompt $e[0m\r\n");
  std::remove(name.c_str());
  std::filesystem::remove(dir);
}

TEST_F(ConsoleTest, StickKeepsItsLastGoodReading) {
  host.setStick(40);
  EXPECT_EQ(con.readStickY(), 40);
  host.setStick(std::nullopt);
  EXPECT_EQ(con.readStickY(), 40);
}

}  // namespace
}  // namespace reelix
