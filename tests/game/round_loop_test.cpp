// Whole rounds on the headless host, played by a player that reads the prompt
// on the screen and answers it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cabinet/channels.h"
#include "game/game.h"
#include "game/summary.h"
#include "hosts/headless/headless_host.h"
#include "machine/machine_fixture.h"
#include "machine/reels.h"
#include "machine/symbol_set.h"
#include "support/screen_player.h"

namespace reelix {
namespace {

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

constexpr std::string_view kWheel = "LEMON\r\nCHERRY\r\nORANGE\r\nPLUM\r\nBELL\r\nJACKPOT\r\n";

class RoundLoopTest : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    writeFile("sltwheel.dat", kWheel);
  }

  // A visit already at the machine: the money brought, the reels set up, the
  // keyboard chosen. With `losing`, every strip position holds the loser.
  void sitDown(float coin, float money, bool losing) {
    openConsoleChannel(game);
    s.coinValue = coin;
    s.money = s.startMoney = money;
    s.startTime = con.clockText();
    loadSymbolSet(game);
    setUpReels(game);
    if (losing) game.visit.strips = ReelStrips{};
    s.device = 1;
  }

  // Plays until the program would end; returns how it ended.
  int play() {
    try {
      playRounds(game);
    } catch (const ProgramEnd& end) {
      return end.status;
    } catch (const VisitAbandoned&) {
      return -1;
    }
  }

  HeadlessHost& host = h;
  Game& game = g;
  GameState& s = game.state();
  ScreenPlayer player{h};
};

TEST_F(RoundLoopTest, EscapeAtTheFirstPromptChargesNothing) {
  sitDown(0.25f, 10, false);
  player.atCoin = [] { return std::string("\x1b"); };
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(s.plays, 0);
  EXPECT_EQ(s.money, 10.0f);
  EXPECT_EQ(host.tones.size(), 3u);  // only the clicks of the reel set-up
}

TEST_F(RoundLoopTest, TogglingSpeechRewritesThePromptWithoutACoin) {
  sitDown(0.25f, 10, false);
  std::vector<std::string> keys = {"t", "T", "t", "\x1b"};
  std::size_t next = 0;
  std::size_t tonesBefore = host.tones.size();
  std::string textBefore;
  player.atCoin = [&] {
    if (next == 0) textBefore = host.consoleText;
    if (next == 1) {
      // Speech is off: the prompt came back directly, nothing more was spoken.
      EXPECT_EQ(host.consoleText, textBefore);
      EXPECT_EQ(s.speechOff, 1);
    }
    return keys[next++];
  };
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(player.coinPrompts, 4);
  EXPECT_EQ(s.plays, 0);
  EXPECT_EQ(s.money, 10.0f);
  EXPECT_EQ(host.tones.size(), tonesBefore);
  EXPECT_EQ(countOf(host.consoleText, "You now have $"), 1);  // the round top only
  EXPECT_EQ(countOf(host.consoleText, "Press Enter to insert coin or ESC to cash out"), 2);
}

TEST_F(RoundLoopTest, SpeechHintAtFiveTenTwentyFiveAndFiftyCoinsOnly) {
  sitDown(0.05f, 500, true);
  player.atCoin = [this] {
    if (s.plays == 5 && player.coinPrompts == 6) return std::string("t");  // no second hint
    return std::string(s.plays >= 101 ? "\x1b" : "\r");
  };
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(s.plays, 101);
  EXPECT_EQ(countOf(host.consoleText, "press the t to toggle the speaking of the messages"), 4);
  // Voiced, then blanked at once.
  EXPECT_EQ(host.presented().bytes(22, 20, 5), "     ");
}

struct BrokeCase {
  float coin;
  float money;
  int coins;
};

TEST_F(RoundLoopTest, CoinsUntilBrokeInSinglePrecision) {
  const BrokeCase cases[] = {
      {0.25f, 0.30f, 2}, {0.05f, 2.00f, 41}, {0.05f, 1.00f, 20}, {1.0f, 1.0f, 1}};
  for (const auto& c : cases) {
    HeadlessHost h;
    Console cn(h.host());
    Game g(cn);
    openConsoleChannel(g);
    g.state().coinValue = c.coin;
    g.state().money = g.state().startMoney = c.money;
    loadSymbolSet(g);
    setUpReels(g);
    g.visit.strips = ReelStrips{};
    g.state().device = 1;
    ScreenPlayer answersEveryWait(h);
    float expected = c.money;
    for (int i = 0; i < c.coins; ++i) expected = expected - c.coin;
    try {
      playRounds(g);
    } catch (const ProgramEnd&) {
    }
    EXPECT_EQ(g.state().plays, c.coins) << c.money;
    EXPECT_EQ(g.state().money, expected) << c.money;
    EXPECT_LE(g.state().money, 0.0f);
  }
}

TEST_F(RoundLoopTest, OneDollarOnANickelMachineEndsJustBelowZero) {
  sitDown(0.05f, 1.00f, true);
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(s.plays, 20);
  EXPECT_LT(s.money, 0.0f);
  EXPECT_GT(s.money, -1e-6f);
}

TEST_F(RoundLoopTest, BrokeWaitsFiftyFiveTicksWithoutACoinPrompt) {
  sitDown(1.0f, 1.0f, true);
  std::int64_t summaryAt = -1;
  player.atMenu = [&] {
    summaryAt = host.now();
    return std::string("e");
  };
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(player.coinPrompts, 1);
  EXPECT_EQ(s.money, 0.0f);
  // The broke pause: 55 ticks from the end of the last stop tone (the first
  // tick wait ends at the next tick boundary, so the pause is 54 to 55 ticks).
  ASSERT_GT(summaryAt, 0);
  const double tick = 1e9 * 65536 / 1193180;
  double pause = static_cast<double>(summaryAt - host.tones.back().end) / tick;
  EXPECT_GT(pause, 54.0);
  EXPECT_LE(pause, 55.0);
}

TEST_F(RoundLoopTest, AKeyTypedWhileTheReelsSpinIsDropped) {
  sitDown(0.25f, 10, true);
  player.atPull = [this] {
    // Typed during the spin that follows.
    host.at(host.now() + 500'000'000, [this] { host.pushKey("x"); });
    return std::string("\r");
  };
  player.atCoin = [this] { return std::string(player.coinPrompts == 1 ? "\r" : "\x1b"); };
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(s.plays, 1);
  EXPECT_EQ(player.pulls, 1);
  EXPECT_EQ(player.coinPrompts, 2);
}

// Keys typed in a flood while the reels spin or the win is celebrated: the
// keyboard holds 15 of them, the two drains before the next coin prompt take
// them all, and the prompt then waits for a key of its own.
struct Flood {
  const char* name;
  bool repeat;  // Enter held down: one key every 33 ms for two seconds
  std::string text;
  bool celebration;  // during the win's celebration, else from the arm's pull on
};
void PrintTo(const Flood& flood, std::ostream* os) {
  *os << flood.name;
}

class FloodTest : public RoundLoopTest, public ::testing::WithParamInterface<Flood> {};

std::string pasted() {
  std::string paste;
  while (paste.size() < 30'000) paste += "LEMON\r\nt\x1b 5.00, T\x1b[A ";
  return paste;
}

INSTANTIATE_TEST_SUITE_P(
    Floods, FloodTest,
    ::testing::Values(Flood{"EnterHeldDuringTheSpin", true, "", false},
                      Flood{"EnterHeldDuringTheCelebration", true, "", true},
                      Flood{"AThousandKeysDuringTheSpin", false, std::string(1000, 'x'), false},
                      Flood{"AThousandKeysDuringTheCelebration", false, std::string(1000, 'x'),
                            true},
                      Flood{"APasteDuringTheSpin", false, pasted(), false},
                      Flood{"APasteDuringTheCelebration", false, pasted(), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(FloodTest, InsertsNoCoin) {
  const Flood& flood = GetParam();
  sitDown(0.05f, 5, false);
  for (auto& strip : game.visit.strips.strip) strip.fill(4);  // every spin pays 14 coins
  bool flooding = false;
  std::size_t pressed = 0;
  std::function<void(std::int64_t)> repeatEnter = [&](std::int64_t until) {
    if (player.waitingFor() == ScreenPlayer::Wait::Coin || host.now() >= until) return;
    host.pushKey("\r");
    ++pressed;
    host.at(host.now() + 33'000'000, [&, until] { repeatEnter(until); });
  };
  host.onTone = [&](std::size_t) {
    bool now = flood.celebration ? !host.tones.empty() && host.tones.back().frequency == 1555
                                 : player.pulls > 0;
    if (!now || flooding) return;
    flooding = true;
    if (flood.repeat) {
      repeatEnter(host.now() + 2'000'000'000);
    } else {
      host.type(flood.text);
      pressed += flood.text.size();
    }
  };
  player.atCoin = [this] { return std::string(player.coinPrompts == 1 ? "\r" : "\x1b"); };
  EXPECT_EQ(play(), 0);
  EXPECT_GT(pressed, 52u);  // more than the two drains would take from an unbounded queue
  EXPECT_EQ(player.pulls, 1);
  EXPECT_EQ(player.coinPrompts, 2);
  EXPECT_EQ(s.plays, 1);
  EXPECT_EQ(s.money, 5 - 0.05f + 14 * 0.05f);
}

TEST(WaitTick, EndsAtTheNextTickAndAtMidnight) {
  HeadlessHost host;
  Console con(host.host());
  Game game(con);
  host.setTimeOfDay(10, 0, 0);
  waitTick(game);
  std::int64_t first = host.now();
  EXPECT_GT(first, 0);
  waitTick(game);
  EXPECT_NEAR(static_cast<double>(host.now() - first), 1e9 * 65536 / 1193180, 1);
  host.setTimeOfDay(23, 59, 59, 97);
  std::int64_t before = host.now();
  waitTick(game);
  EXPECT_LT(host.now() - before, 60'000'000);
}

}  // namespace
}  // namespace reelix

namespace reelix {
namespace {

// The whole program, door to door: a first visit with speech switched off and
// a few coins, a move to another machine, and the exit.
using Program = InTempDir;

TEST_F(Program, AMoveToAnotherMachineStartsAFreshVisit) {
  writeFile("sltwheel.dat", kWheel);
  HeadlessHost& host = h;
  ScreenPlayer player(host);
  int coins = 0;
  player.atDoor = [&] { return std::string(player.doors == 1 ? "q" : "d"); };
  player.atCoin = [&] {
    if (player.doors > 1 || coins == 4) return std::string("\x1b");
    // The first answer switches speech off for the rest of this visit.
    return std::string(coins++ == 0 ? "t" : "\r");
  };
  player.atMenu = [&] { return std::string(player.doors == 1 ? "m" : "e"); };
  EXPECT_EQ(runProgram(con), 0);
  EXPECT_EQ(player.doors, 2);
  EXPECT_EQ(player.deviceChoices, 2);  // asked again at the new machine
  // The second visit's summary: a dime machine, no plays, money untouched.
  const CellScreen& s = host.presented();
  EXPECT_EQ(s.text().find("You chose"), std::string::npos);  // E cleared the screen
  std::string spoken = host.consoleText;
  std::size_t second = spoken.rfind("You chose to play a ");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(spoken.substr(second, 38), "You chose to play a dime slot machine.");
  EXPECT_NE(spoken.find("You played the slot machine  0  times", second), std::string::npos);
  // Speech is on again at the new machine: its coin prompt was spoken.
  EXPECT_NE(spoken.rfind("Press Enter to insert coin or ESC to cash out"), std::string::npos);
  EXPECT_GT(spoken.rfind("Press Enter to insert coin or ESC to cash out"),
            spoken.rfind("Press #1 for keyboard or #2 for joystick"));
  EXPECT_FALSE(std::filesystem::exists("smile.bat"));
}

}  // namespace
}  // namespace reelix
