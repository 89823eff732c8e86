// The casino entrance: the host console made ready, the greeting and the pay
// table, the machine choice, the money brought, and the cabinet.
#include "game/entrance.h"

#include <string>
#include <string_view>

#include "cabinet/cabinet.h"
#include "cabinet/channels.h"
#include "console/console.h"
#include "console/text.h"
#include "machine/symbol_set.h"
#include "visit/visit.h"

namespace reelix {

namespace {

constexpr int kBatchFile = 2;
constexpr float kMostMoney = 500;

// The text before, the name at index symbol in game.visit.symbols and the text after are joined
// and written from row and col. The length of before must fit col to keep the names aligned:
// column 5 plus 15 characters gives 20, and so does column 14 plus 6.
struct PayLine {
  int row;
  int col;
  std::string_view before;
  int symbol;
  std::string_view after;
};

// Every symbol name starts in column 20.
constexpr PayLine kPayTable[] = {
    {5, 5, "  2 to 1 for a ", 5, " in the left window"},
    {6, 5, "  4 to 1 for a ", 5, " in the left and middle windows"},
    {7, 5, "  8 to 1 for a ", 5, " in all three windows"},
    {8, 5, " 14 to 1 for a ", 4, " in all three windows"},
    {9, 5, " 30 to 1 for a ", 3, " in all three windows"},
    {10, 5, " 40 to 1 for a ", 2, " in all three windows"},
    {11, 5, "400 to 1 for a ", 1, " in all three windows"},
    {13, 14, "And a ", 0, " always loses no matter what."},
};

// The coin of the machine the key names, or 0 for a key that names none.
float coinFor(std::string_view key) {
  if (key == "n" || key == "N") return 0.05f;
  if (key == "d" || key == "D") return 0.10f;
  if (key == "q" || key == "Q") return 0.25f;
  if (key == "s" || key == "S") return 1.00f;
  // Zero is no coin's value, so the caller can take it to mean that no machine was chosen yet.
  return 0;
}

}  // namespace

// The order matters: the symbol set is loaded before the pay table reads the names, and the coin
// is chosen before the money is asked for, because one coin is the least a player can start with.
void enterCasino(Game& game) {
  Console& con = game.console;
  GameState& s = game.state();

  // A batch file that puts the host console's colours back to normal; it is
  // run, and removed again once the screen is ours.
  con.openFile(kBatchFile, "smile.bat", FileMode::Output);
  // In a DOS prompt $e stands for the escape character, so showing this prompt sends ESC[0m, the
  // ANSI sequence that resets colours and attributes.
  con.printText(kBatchFile, "@prompt $e[0m", true);
  // Closed before it is run, so that the command interpreter finds the whole line in the file.
  con.closeFile(kBatchFile);
  con.runCommand("smile");
  loadSymbolSet(game);
  con.clearScreen();
  con.setTextScreen();
  openConsoleChannel(game);
  con.runCommand("erase smile.bat");
  con.setColour(7, 0);

  writeChannel(game, 1, 1,
               "  Ned Vantrel greets you at the door and says:  Welcome to my favorite casino.");
  writeChannel(game, 3, 1, "The machines here pay:");
  for (const PayLine& line : kPayTable) {
    std::string text(line.before);
    text += game.visit.symbols[line.symbol];
    text += line.after;
    writeChannel(game, line.row, line.col, text);
  }

  for (;;) {
    writeChannel(game, 15, 1,
                 "At this casino we have Nickel, Dime, Quarter and Silver dollar machines.");
    writeChannel(game, 17, 1, "Please press the N,D,Q or S key to indicate");
    writeChannel(game, 18, 1, "which type of machine you would like to play today,");
    writeChannel(game, 20, 1, "or press M for more information about the game.");
    flushKeys(game);
    {
      // The offer's result lives in a block of its own, so it is destroyed once the key has
      // arrived and before the key is acted on.
      const auto offered =
          con.offerKeys({KeyOffer::Kind::Keys,
                         "NDQSM",
                         false,
                         false,
                         {"Nickel", "Dime", "Quarter", "Silver dollar", "More information"}});
      s.lastKey = con.waitForKey();
    }
    if (s.lastKey == "m" || s.lastKey == "M") showHelp(game);
    if (float coin = coinFor(s.lastKey); coin != 0) {
      s.coinValue = coin;
      break;
    }
    con.beep();
  }

  writeChannel(game, 22, 1, "OK, and how much money did you bring with you, to lose");
  con.moveCursor(22, 56);
  s.money = static_cast<float>(textToNumber(con.readLine()));
  // Brings the amount into the range from one coin to kMostMoney: at the quarter machine 0 becomes
  // 0.25, and 2000 becomes 500. startMoney is copied afterwards, so it holds the adjusted amount.
  if (s.money < s.coinValue) s.money = s.coinValue;
  if (s.money > kMostMoney) s.money = kMostMoney;
  s.startMoney = s.money;
  s.startTime = con.clockText();
  con.clearScreen();
  drawCabinet(game);
}

void showHelp(Game& game) {
  Console& con = game.console;
  con.clearScreen();
  con.runCommand("cls");
  con.runCommand("type reelix.doc|more");
  con.runCommand("echo  press any key to continue");
  flushKeys(game);
  {
    const auto offered = con.offerKeys({KeyOffer::Kind::AnyKey, {}, false, false, {"Continue"}});
    // The returned key is dropped: it only ends the wait and is not stored as a machine choice.
    con.waitForKey();
  }
  resetVisit(game);
}

}  // namespace reelix
