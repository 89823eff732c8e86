/*
 * Plays the walk from the door to the drawn cabinet with a scripted player and checks what is left
 * on the screen, in the spoken text, in the game's state and on the disk. Steps are queued before
 * enterCasino is called, because that call runs the whole entrance and takes one step each time it
 * waits for input. What the player sees on the way has to be copied inside a step, since the
 * cabinet later replaces it.
 */
#include "game/entrance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cabinet/cabinet.h"
#include "cabinet/channels.h"
#include "machine/machine_fixture.h"

namespace reelix {
namespace {

// The order carries the meaning: the first name is the one that always loses, the last pays 400 to
// 1 and ends up in symbols[1].
const char kWheel[] = "LEMON\r\nCHERRY\r\nORANGE\r\nPLUM\r\nBELL\r\nJACKPOT\r\n";

// On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the result is an
// empty string.
std::string trimmedRow(const CellScreen& s, int row) {
  std::string r = s.rowText(row);
  return r.substr(0, r.find_last_not_of(' ') + 1);
}

// Binary, so that the \r\n endings are compared byte for byte. A file that cannot be opened reads
// as empty.
std::string readAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class EntranceTest : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    writeFile("sltwheel.dat", kWheel);
  }
  // What the player does each time the game waits.
  void then(std::function<void()> step) { h.thenStep(std::move(step)); }
  // The key is captured by value: the step runs inside enterCasino, long after this argument is
  // gone.
  void thenKey(std::string key) {
    then([this, key] { h.pushKey(key); });
  }
  void thenType(std::string text) {
    then([this, text] { h.type(text); });
  }
};

// Names are cut or padded to seven characters: "PLUMPUDDING" shows as "PLUMPUD", "Dud" gets four
// blanks, and the empty third line leaves seven. The column follows from the texts: "  2 to 1 for
// a " is 15 characters from column 5, and "And a " is 6 from column 14, so both put the name at
// 20.
TEST_F(EntranceTest, PayTableShowsTheNamesFromColumnTwenty) {
  // Short, long, blank and comma-holding names, in the order of the file.
  writeFile("sltwheel.dat", "Dud\r\nCherry, ripe\r\n\r\nPLUMPUDDING\r\n Bell\r\nKETTLE!\r\n");
  CellScreen shown;
  then([&] {
    shown = con.screen();
    h.pushKey("n");
  });
  thenType("5\r");
  enterCasino(g);

  struct Line {
    int row;
    int col;
    std::string text;
  };
  // In the order of printing, because the spoken text is built by joining these lines.
  const Line expected[] = {
      {1, 1, "  Ned Vantrel greets you at the door and says:  Welcome to my favorite casino."},
      {3, 1, "The machines here pay:"},
      {5, 5, "  2 to 1 for a Cherry, in the left window"},
      {6, 5, "  4 to 1 for a Cherry, in the left and middle windows"},
      {7, 5, "  8 to 1 for a Cherry, in all three windows"},
      {8, 5, " 14 to 1 for a         in all three windows"},
      {9, 5, " 30 to 1 for a PLUMPUD in all three windows"},
      {10, 5, " 40 to 1 for a  Bell   in all three windows"},
      {11, 5, "400 to 1 for a KETTLE! in all three windows"},
      {13, 14, "And a Dud     always loses no matter what."},
      {15, 1, "At this casino we have Nickel, Dime, Quarter and Silver dollar machines."},
      {17, 1, "Please press the N,D,Q or S key to indicate"},
      {18, 1, "which type of machine you would like to play today,"},
      {20, 1, "or press M for more information about the game."},
  };
  // One more than the 25 rows, so that the index is the screen's own row number. Rows without an
  // expected line stay empty and are checked to be blank.
  std::vector<std::string> rows(26);
  std::string spoken;
  for (const Line& line : expected) {
    rows[line.row] = std::string(line.col - 1, ' ') + line.text;
    spoken += line.text + "\r\n";
  }
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(trimmedRow(shown, row), rows[row]) << row;
  // All of it went through the console device, and the money prompt after it.
  spoken += "OK, and how much money did you bring with you, to lose\r\n";
  // An exact match, so neither the typed 5 nor the cabinet may reach the console text.
  EXPECT_EQ(h.consoleText, spoken);
}

struct MoneyCase {
  const char* key;
  const char* typed;
  float coin;
  float money;
};

// "0", "-5", an empty line and "plenty" all come to one coin, "1000" to 500, and "12abc" counts as
// its leading 12. 499.999 lies just under the limit and must come through unrounded.
TEST_F(EntranceTest, MoneyIsClampedToOneCoinAndFiveHundred) {
  const MoneyCase cases[] = {
      {"n", "1000", 0.05f, 500},         {"N", "0", 0.05f, 0.05f},      {"d", "-5", 0.10f, 0.10f},
      {"q", "", 0.25f, 0.25f},           {"Q", "plenty", 0.25f, 0.25f}, {"s", "2.5", 1.00f, 2.5f},
      {"D", "499.999", 0.10f, 499.999f}, {"S", "0.5", 1.00f, 1.00f},    {"n", "12abc", 0.05f, 12},
  };
  // Drawn once, from a game that never went through the entrance: one picture serves every case
  // because the cabinet shows neither the coin nor the amount.
  HeadlessHost refHost;
  Console ref(refHost.host());
  Game refGame(ref);
  ref.clearScreen();
  drawCabinet(refGame);

  for (const MoneyCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " then \"" + c.typed + "\"");
    HeadlessHost host;
    host.setTimeOfDay(21, 4, 5);
    Console console(host.host());
    Game game(console);
    CellScreen atPrompt;
    int idle = 0;
    host.onIdle = [&] {
      // The count goes up in this test, so the first wait sees 0 and the second finds it at 2. A
      // third wait gets false instead of input.
      if (idle++ == 0) {
        host.pushKey(c.key);
      } else if (idle == 2) {
        atPrompt = console.screen();
        host.type(std::string(c.typed) + "\r");
      } else {
        return false;
      }
      return true;
    };
    enterCasino(game);

    const GameState& s = game.state();
    EXPECT_EQ(s.coinValue, c.coin);
    EXPECT_EQ(s.money, c.money);
    EXPECT_EQ(s.startMoney, c.money);
    EXPECT_EQ(s.startTime, "21:04:05");
    // The prompt ends in column 54 and the line input starts at 56.
    EXPECT_EQ(trimmedRow(atPrompt, 22), "OK, and how much money did you bring with you, to lose ?");
    // The cabinet is drawn on a cleared screen, in grey on black afterwards,
    // and the channel stays open for the rounds.
    EXPECT_EQ(console.screen(), ref.screen());
    EXPECT_EQ(console.colour(), makeAttr(7, 0));
    EXPECT_TRUE(console.fileOpen(kConsoleChannel));
    // Raising or lowering the amount is silent, unlike a wrong key.
    EXPECT_TRUE(host.bells.empty());
    // The typed amount is echoed on the screen, not spoken.
    EXPECT_EQ(host.consoleText.find("? "), std::string::npos);
  }
}

TEST_F(EntranceTest, AWrongKeyBeepsAndDrainsTheKeyboardBeforeTheNext) {
  CellScreen shown;
  std::size_t spokenBefore = 0;
  then([&] {
    shown = con.screen();
    spokenBefore = h.consoleText.size();
    // The n typed right after the x is drained with the keyboard.
    h.pushKey("x");
    // Were it kept, the nickel machine would be chosen here and the later steps would meet the
    // wrong prompts.
    h.pushKey("n");
  });
  then([&] {
    EXPECT_EQ(h.bells.size(), 1u);
    EXPECT_EQ(con.screen(), shown);
    // Only the question is printed again, not the greeting or the pay table.
    EXPECT_EQ(h.consoleText.substr(spokenBefore),
              "At this casino we have Nickel, Dime, Quarter and Silver dollar machines.\r\n"
              "Please press the N,D,Q or S key to indicate\r\n"
              "which type of machine you would like to play today,\r\n"
              "or press M for more information about the game.\r\n");
    // The length is given because the string starts with a NUL, which would otherwise end it at
    // once.
    h.pushKey(std::string("\0K", 2));  // an arrow key
  });
  thenKey("d");
  thenType("3\r");
  enterCasino(g);
  EXPECT_EQ(h.bells.size(), 2u);
  EXPECT_EQ(g.state().coinValue, 0.10f);
  EXPECT_EQ(g.state().money, 3.0f);
  EXPECT_EQ(h.pendingSteps(), 0u);
}

TEST_F(EntranceTest, HelpRunsItsCommandsWaitsForAKeyAndStartsOver) {
  for (const char* key : {"m", "M"}) {
    SCOPED_TRACE(key);
    h.commands.clear();
    // Set beforehand so that the reset to 0 below shows.
    g.state().speechOff = 1;
    thenKey(key);
    then([&] {
      // The help screen: cleared, the three commands run, the keyboard drained.
      for (int row = 1; row <= 24; ++row) EXPECT_EQ(trimmedRow(con.screen(), row), "") << row;
      // The first two belong to the screen's setup, the last three to the help.
      EXPECT_EQ(h.commands,
                (std::vector<std::string>{"smile", "erase smile.bat", "cls", "type reelix.doc|more",
                                          "echo  press any key to continue"}));
      h.pushKey(" ");
    });
    EXPECT_THROW(enterCasino(g), VisitAbandoned);
    EXPECT_EQ(h.pendingSteps(), 0u);
    // Everything of the visit is back at its start, speech on again.
    EXPECT_EQ(g.state().speechOff, 0);
    EXPECT_EQ(g.visit.symbols[1], "");
    EXPECT_FALSE(con.fileOpen(kConsoleChannel));
  }
  // And the whole entrance runs again from the batch file on.
  h.commands.clear();
  thenKey("s");
  thenType("20\r");
  enterCasino(g);
  // The list was cleared after the help, so the setup commands are seen to run afresh and the
  // help's do not.
  EXPECT_EQ(h.commands, (std::vector<std::string>{"smile", "erase smile.bat"}));
  EXPECT_EQ(g.visit.symbols[1], "JACKPOT");
  EXPECT_EQ(g.state().money, 20.0f);
}

TEST_F(EntranceTest, TheBatchFileLivesOnlyUntilTheScreenIsSetUp) {
  std::string batchWhenRun;
  bool channelOpenAtErase = false;
  // Looks at the file and the channel at the moment each command runs. The erasing is done here
  // too, or the file would still be there at the end.
  h.commandHandler = [&](const std::string& line) {
    if (line == "smile") batchWhenRun = readAll("smile.bat");
    if (line == "erase smile.bat") {
      channelOpenAtErase = con.fileOpen(kConsoleChannel);
      std::filesystem::remove("smile.bat");
    }
    return CommandRunner::Result::Ran;
  };
  // Whatever stood under the name is replaced, never written through.
  writeFile("victim", "keep me");
  std::error_code made;
  std::filesystem::create_symlink("victim", "smile.bat", made);
  if (made) GTEST_SKIP() << "no symbolic links here: " << made.message();
  thenKey("n");
  thenType("1\r");
  enterCasino(g);
  EXPECT_EQ(batchWhenRun, "@prompt $e[0m\r\n");
  EXPECT_TRUE(channelOpenAtErase);
  // symlink_status looks at the name itself; a plain exists would follow a link to its target.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("smile.bat")));
  EXPECT_EQ(readAll("victim"), "keep me");
}

TEST_F(EntranceTest, AMissingWheelFileEndsTheRunAndLeavesTheBatchFile) {
  std::filesystem::remove("sltwheel.dat");
  try {
    enterCasino(g);
    ADD_FAILURE() << "the entrance went on without a wheel file";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.failure, Failure::FileNotFound);
  }
  // The wheel file is read between the two setup commands, so the failure comes before the erase
  // and the batch file stays.
  EXPECT_EQ(h.commands, (std::vector<std::string>{"smile"}));
  EXPECT_EQ(readAll("smile.bat"), "@prompt $e[0m\r\n");
}

TEST_F(EntranceTest, ABatchFileThatCannotBeCreatedIsAnAccessError) {
  // A directory holds the name, so no file can be created under it. The failure comes before the
  // first command, and the list stays empty.
  ASSERT_TRUE(std::filesystem::create_directory("smile.bat"));
  try {
    enterCasino(g);
    ADD_FAILURE() << "the entrance went on without its batch file";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.failure, Failure::PathFileAccessError);
  }
  EXPECT_TRUE(h.commands.empty());
}

}  // namespace
}  // namespace reelix
