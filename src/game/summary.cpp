// The cash-out summary of a visit to a machine, and the menu that moves the
// player to another machine or out of the casino.
#include "game/summary.h"

#include "cabinet/channels.h"
#include "console/console.h"
#include "console/text.h"
#include "visit/visit.h"

namespace reelix {

std::string timeText(std::string_view clockText) {
  // The number at the start stops at the first colon.
  int hour = static_cast<int>(textToNumber(clockText));
  std::string suffix = hour > 11 ? " PM" : " AM";
  if (hour > 12) hour -= 12;
  if (hour == 0) hour = 12;
  int minute = static_cast<int>(textToNumber(midPart(clockText, 4, 2)));
  std::string minuteText = std::to_string(minute);
  if (minute < 10) minuteText = "0" + minuteText;
  return numberToText(static_cast<std::int16_t>(hour)) + ":" + minuteText + suffix;
}

void cashOut(Game& game) {
  Console& con = game.console;
  GameState& s = game.state();
  s.quitTime = con.clockText();
  con.clearScreen();

  // The first line goes out in pieces; the machine's name is found by exact
  // comparison with the four coins.
  writeChannel(game, 2, 5, "You chose to play a ", false);
  if (s.coinValue == 0.05f) con.printText(kConsoleChannel, "nickel", false);
  if (s.coinValue == 0.10f) con.printText(kConsoleChannel, "dime", false);
  if (s.coinValue == 0.25f) con.printText(kConsoleChannel, "quarter", false);
  if (s.coinValue == 1.00f) con.printText(kConsoleChannel, "silver dollar", false);
  con.printText(kConsoleChannel, " slot machine.", true);

  writeChannel(game, 4, 5, "You sat down at the slot machine at");
  writeChannel(game, 4, 40, timeText(s.startTime));
  writeChannel(game, 6, 20, "You quit playing at");
  writeChannel(game, 6, 40, timeText(s.quitTime));
  writeChannel(game, 8, 21, "You started with $");
  con.moveCursor(8, 40);
  con.printFormatted(kConsoleChannel, "###.##", s.startMoney, true);
  writeChannel(game, 10, 24, "You quit with $");
  con.moveCursor(10, 40);
  con.printFormatted(kConsoleChannel, "###.##", s.money, true);
  writeChannel(game, 12, 13, "You played the slot machine ", false);
  con.printInteger(kConsoleChannel, s.plays);
  con.printText(kConsoleChannel, " times", true);

  con.moveCursor(14, 20);
  s.message2.clear();
  if (s.money > s.startMoney) s.message1 = "Have a nice day.  Dont spend it all in one place.";
  if (s.money == s.startMoney) s.message1 = "Cheap entertainment Hah?";
  if (s.money < s.startMoney) s.message1 = "A pleasure doing business with you.  Come back soon.";
  if (s.money == 0) s.message2 = "Well atleast you still have your shoes.";
  con.printText(kConsoleChannel, s.message1, true);
  if (!s.message2.empty()) writeChannel(game, 16, 20, s.message2);

  for (;;) {
    writeChannel(game, 18, 5, "Press M to Move to a differant slot machine");
    writeChannel(game, 20, 5, "Press E to Exit the casino");
    // No draining here: a key typed during the broke pause is taken at once.
    {
      const auto offered = con.offerKeys({KeyOffer::Kind::Keys,
                                          "ME",
                                          false,
                                          false,
                                          {"Move to a differant slot machine", "Exit the casino"}});
      s.lastKey = con.waitForKey();
    }
    closeConsoleChannel(game);
    if (s.lastKey == "m" || s.lastKey == "M") resetVisit(game);
    if (s.lastKey == "e" || s.lastKey == "E") {
      con.setColour(7, 0);
      con.clearScreen();
      con.endProgram(0);
    }
    con.beep();
    openConsoleChannel(game);
  }
}

}  // namespace reelix
