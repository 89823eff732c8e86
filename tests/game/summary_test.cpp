/*
 * Checks the clock text and the summary that ends a visit. The tests put a visit's figures
 * straight into the game state, call cashOut() and answer its menu through the headless host.
 * cashOut() does not return in these tests: E leaves it by ProgramEnd, M by VisitAbandoned, and
 * another key asks again. The console channel has to be open before the call, and the screen has
 * to be copied while the menu waits, because E clears it.
 */
#include "game/summary.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cabinet/channels.h"
#include "console/console.h"
#include "hosts/headless/headless_host.h"
#include "visit/visit.h"

namespace reelix {
namespace {

// The seconds are dropped, not rounded, and a blank leads the hour: 17:05:33 gives " 5:05 PM".
// Hour 0 reads 12 AM and hour 12 reads 12 PM, the two cases that a plain subtraction of 12 gets
// wrong.
TEST(TimeText, TwelveHourClock) {
  const std::pair<const char*, const char*> cases[] = {
      {"17:05:33", " 5:05 PM"}, {"00:30:00", " 12:30 AM"}, {"12:00:00", " 12:00 PM"},
      {"09:59:10", " 9:59 AM"}, {"23:07:00", " 11:07 PM"}, {"11:59:59", " 11:59 AM"},
      {"13:00:00", " 1:00 PM"}, {"23:50:00", " 11:50 PM"}, {"00:10:00", " 12:10 AM"},
  };
  for (const auto& [clock, text] : cases) EXPECT_EQ(timeText(clock), text) << clock;
}

// Row and column count from 1, as on the screen.
struct Write {
  int row;
  int col;
  std::string text;
};

// The screen rows that a list of writes leaves on a blank screen.
std::vector<std::string> rowsOf(const std::vector<Write>& writes) {
  // 26 entries, so that rows 1 to 25 index directly; entry 0 stays unused.
  std::vector<std::string> rows(26);
  for (const Write& w : writes) {
    std::string& r = rows[w.row];
    // replace() throws if it starts past the end of the string, so a short row is first filled
    // with blanks. "You quit playing at" from column 20 ends in column 38, and one blank is added
    // before the time in column 40.
    if (r.size() < static_cast<std::size_t>(w.col - 1)) r.resize(w.col - 1, ' ');
    r.replace(w.col - 1, w.text.size(), w.text);
  }
  return rows;
}

std::string trimmedRow(const CellScreen& s, int row) {
  std::string r = s.rowText(row);
  // On a blank row find_last_not_of() gives npos, and npos + 1 wraps to 0, so the result is empty,
  // like an untouched entry of rowsOf().
  return r.substr(0, r.find_last_not_of(' ') + 1);
}

class SummaryTest : public ::testing::Test {
 protected:
  SummaryTest() : con(h.host()), g(con) {
    // As the round loop leaves it: the channel open since the entrance, 7 on 0.
    openConsoleChannel(g);
  }

  void visit(float coin, float startMoney, float money, int plays, const char* startTime) {
    GameState& s = g.state();
    s.coinValue = coin;
    s.startMoney = startMoney;
    s.money = money;
    s.plays = static_cast<std::int16_t>(plays);
    s.startTime = startTime;
  }

  // Declared in the order of construction: the console needs the host, and the game needs the
  // console.
  HeadlessHost h;
  Console con;
  Game g;
  CellScreen shown;
};

// times and amounts hold the start first and the end second. shoes is null when that line must not
// appear.
struct SummaryCase {
  const char* what;
  float coin;
  float startMoney;
  float money;
  int plays;
  const char* startTime;
  int quitHour;
  int quitMinute;
  const char* machine;
  const char* times[2];
  const char* amounts[2];
  const char* playsLine;
  const char* remark;
  const char* shoes;
};

// Takes the coins one at a time in float, as play does. 0.05 has no exact binary form, so the
// rounding errors add up and 20 coins leave a tiny negative rest, where 1 - 20 * 0.05 worked out
// on paper is 0.
float nickelsTakenFromOneDollar(int coins) {
  float money = 1.00f;
  for (int i = 0; i < coins; ++i) money = money - 0.05f;
  return money;
}

TEST(Summary, LaysOutTheVisitThroughTheChannel) {
  const float belowZero = nickelsTakenFromOneDollar(20);
  ASSERT_LT(belowZero, 0.0f);
  // The remark depends on how the money compares with the money brought: less, equal or more. The
  // shoes line is expected at exactly 0 but not a hair below it, where the amount prints as "
  // -0.00".
  const SummaryCase cases[] = {
      {"Escape at the first coin prompt",
       0.05f,
       5,
       5,
       0,
       "14:00:00",
       14,
       30,
       "nickel",
       {" 2:00 PM", " 2:30 PM"},
       {"  5.00", "  5.00"},
       "You played the slot machine  0  times",
       "Cheap entertainment Hah?",
       nullptr},
      {"broke on a dollar machine",
       1.00f,
       3,
       0,
       3,
       "09:15:00",
       9,
       16,
       "silver dollar",
       {" 9:15 AM", " 9:16 AM"},
       {"  3.00", "  0.00"},
       "You played the slot machine  3  times",
       "A pleasure doing business with you.  Come back soon.",
       "Well atleast you still have your shoes."},
      {"a nickel machine a hair below zero",
       0.05f,
       1,
       belowZero,
       20,
       "10:00:00",
       10,
       2,
       "nickel",
       {" 10:00 AM", " 10:02 AM"},
       {"  1.00", " -0.00"},
       "You played the slot machine  20  times",
       "A pleasure doing business with you.  Come back soon.",
       nullptr},
      {"over midnight, with a win",
       0.25f,
       10,
       12.5f,
       12,
       "23:50:00",
       0,
       10,
       "quarter",
       {" 11:50 PM", " 12:10 AM"},
       {" 10.00", " 12.50"},
       "You played the slot machine  12  times",
       "Have a nice day.  Dont spend it all in one place.",
       nullptr},
      {"back to the money brought",
       0.10f,
       2,
       2,
       1,
       "12:00:00",
       12,
       0,
       "dime",
       {" 12:00 PM", " 12:00 PM"},
       {"  2.00", "  2.00"},
       "You played the slot machine  1  times",
       "Cheap entertainment Hah?",
       nullptr},
  };
  for (const SummaryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each case, so that its console text holds this summary and nothing else.
    HeadlessHost host;
    Console console(host.host());
    Game game(console);
    openConsoleChannel(game);
    GameState& s = game.state();
    s.coinValue = c.coin;
    s.startMoney = c.startMoney;
    s.money = c.money;
    s.plays = static_cast<std::int16_t>(c.plays);
    s.startTime = c.startTime;
    host.setTimeOfDay(c.quitHour, c.quitMinute, 0);
    CellScreen screen;
    // Copies the screen at the menu's wait, before E clears it, then removes itself so that it
    // answers one wait.
    host.onIdle = [&] {
      screen = console.screen();
      host.pushKey("E");
      host.onIdle = nullptr;
      return true;
    };
    EXPECT_THROW(cashOut(game), ProgramEnd);

    // Kept in the order of output, because the list serves twice: for the rows on the screen and
    // for the text sent through the channel.
    std::vector<Write> writes = {
        {2, 5, std::string("You chose to play a ") + c.machine + " slot machine."},
        {4, 5, "You sat down at the slot machine at"},
        {4, 40, c.times[0]},
        {6, 20, "You quit playing at"},
        {6, 40, c.times[1]},
        {8, 21, "You started with $"},
        {8, 40, c.amounts[0]},
        {10, 24, "You quit with $"},
        {10, 40, c.amounts[1]},
        {12, 13, c.playsLine},
        {14, 20, c.remark},
    };
    // Added between the remark and the menu, since the comparison of the spoken text depends on
    // the order.
    if (c.shoes) writes.push_back({16, 20, c.shoes});
    writes.push_back({18, 5, "Press M to Move to a differant slot machine"});
    writes.push_back({20, 5, "Press E to Exit the casino"});

    const auto rows = rowsOf(writes);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(trimmedRow(screen, row), rows[row]) << row;
    // Every line went through the console device, in this order.
    std::string spoken;
    for (const Write& w : writes) spoken += w.text + "\r\n";
    EXPECT_EQ(host.consoleText, spoken);
    EXPECT_EQ(s.message1, c.remark);
    EXPECT_EQ(s.message2, c.shoes ? c.shoes : "");
    EXPECT_TRUE(host.bells.empty());
  }
}

TEST_F(SummaryTest, ExitClearsTheScreenInGreyAndEndsWithStatusZero) {
  visit(0.25f, 10, 0, 40, "12:00:00");
  // A key typed during the broke pause is taken at once, and E ends the run
  // whatever colour was left in effect.
  h.pushKey("E");
  con.setColour(15, 0);
  int status = -1;
  // Caught by hand because the status is needed; it stays -1 if nothing is thrown.
  try {
    cashOut(g);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
  for (int row = 1; row <= 24; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // ASSERT stops at the first wrong cell instead of reporting up to 1920 of them. The
      // parentheses keep the commas inside the braces from splitting the macro's arguments.
      ASSERT_EQ(con.screen().at(row, col), (Cell{' ', makeAttr(7, 0)})) << row << "," << col;
    }
  }
  EXPECT_EQ(con.colour(), makeAttr(7, 0));
  EXPECT_FALSE(con.fileOpen(kConsoleChannel));
  EXPECT_TRUE(h.bells.empty());
}

TEST_F(SummaryTest, AWrongKeyBeepsAndAsksAgainThroughTheReopenedChannel) {
  visit(0.05f, 5, 4.5f, 10, "12:00:00");
  const std::string menu =
      "Press M to Move to a differant slot machine\r\nPress E to Exit the casino\r\n";
  std::size_t spokenBefore = 0;
  // The steps are queued before the call and run one per wait. The first remembers the screen and
  // the length of the spoken text, and the later ones measure against these.
  h.thenStep([&] {
    shown = con.screen();
    spokenBefore = h.consoleText.size();
    h.pushKey("x");
  });
  h.thenStep([&] {
    EXPECT_EQ(h.bells.size(), 1u);
    EXPECT_TRUE(con.fileOpen(kConsoleChannel));
    // Just the two menu lines are spoken again, not the whole summary.
    EXPECT_EQ(h.consoleText.substr(spokenBefore), menu);
    EXPECT_EQ(con.screen(), shown);    // the summary stays as it was
    h.pushKey(std::string("\0H", 2));  // an arrow key
  });
  h.thenStep([&] {
    EXPECT_EQ(h.bells.size(), 2u);
    EXPECT_EQ(h.consoleText.substr(spokenBefore), menu + menu);
    h.pushKey("e");
  });
  EXPECT_THROW(cashOut(g), ProgramEnd);
  // Shows that all three waits came; a step that never ran would leave its expectations unchecked.
  EXPECT_EQ(h.pendingSteps(), 0u);
  EXPECT_EQ(h.bells.size(), 2u);
  EXPECT_EQ(g.state().message1, "A pleasure doing business with you.  Come back soon.");
}

TEST_F(SummaryTest, MoveStartsANewVisit) {
  visit(1.00f, 20, 25, 7, "12:00:00");
  h.pushKey("m");
  // M leaves by another exception than E, which lets the caller start a new visit instead of
  // ending the program. The channel is closed on this way out too.
  EXPECT_THROW(cashOut(g), VisitAbandoned);
  EXPECT_FALSE(con.fileOpen(kConsoleChannel));
}

}  // namespace
}  // namespace reelix
