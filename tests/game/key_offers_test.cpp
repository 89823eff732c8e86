#include <gtest/gtest.h>

#include <string>

#include "game/game.h"
#include "machine/machine_fixture.h"

namespace reelix {
namespace {

const char kWheel[] = "LEMON\r\nCHERRY\r\nORANGE\r\nPLUM\r\nBELL\r\nJACKPOT\r\n";

// Every wait of a visit offers the keys it takes (what a page shows as
// buttons), each with what it does in the game's words: the door, the money
// line, the device, the coin by key and by trigger, the arm by key and by
// stick (with the arm's place on the screen), the summary. The offer lasts as
// long as its wait: the coin's clinks, the spin, the payout and the pauses
// offer nothing.
using KeyOffers = InTempDir;

TEST_F(KeyOffers, EachPromptOffersWhatItTakesAndOnlyWhileItWaits) {
  writeFile("sltwheel.dat", kWheel);
  using K = KeyOffer::Kind;
  const std::vector<std::string> coinLabels = {"Insert a coin", "Cash out",
                                               "Toggle the speaking of the messages"};
  KeyOffer stickPull{K::Keys, "\r", false, true, {"Pull the arm"}};
  stickPull.stickArea = {4, 57, 12, 59};
  struct Prompt {
    int row, col;
    std::string text;
    KeyOffer want;
  };
  const Prompt prompts[] = {
      {17,
       1,
       "Please press the",
       {K::Keys,
        "NDQSM",
        false,
        false,
        {"Nickel", "Dime", "Quarter", "Silver dollar", "More information"}}},
      {22, 1, "OK, and how much", {K::Line, {}}},
      {20, 20, "Press #1 for keyboard", {K::Keys, "12", false, false, {"Keyboard", "Joystick"}}},
      {22, 20, "Press Enter to insert coin", {K::Keys, "\r\x1bT", false, false, coinLabels}},
      {22, 20, "Press Enter to pull the arm", {K::Keys, "\r", false, false, {"Pull the arm"}}},
      {22,
       20,
       "Pull the trigger to insert",
       {K::Keys, "\r\x1bT", true, false, coinLabels, "Pull the trigger"}},
      {22, 20, "Pull the joystick as if", stickPull},
      {18,
       5,
       "Press M to Move",
       {K::Keys, "ME", false, false, {"Move to a differant slot machine", "Exit the casino"}}},
  };
  int visits = 0, coins = 0, pulls = 0, pauses = 0;
  std::string seen;
  // A pause or a tone that is waited for takes no key and offers nothing; every
  // wait for a key offers what it takes.
  h.onSleep = [&](bool wakeOnKey) {
    if (wakeOnKey) {
      EXPECT_NE(h.offered.kind, K::Nothing) << h.presented().bytes(22, 1, 80);
    } else {
      ++pauses;
      EXPECT_EQ(h.offered, KeyOffer{}) << h.presented().bytes(22, 1, 80);
    }
  };
  h.setStick(100);
  h.onIdle = [&] {
    const CellScreen& s = h.presented();
    for (const Prompt& p : prompts) {
      if (s.bytes(p.row, p.col, static_cast<int>(p.text.size())) != p.text) continue;
      // The money line is asked below the door's text.
      if (p.row == 17 && s.bytes(22, 1, 2) == "OK") continue;
      EXPECT_EQ(h.offered, p.want) << p.text;
      seen += p.text.substr(0, 12) + ";";
      if (p.row == 17) h.pushKey(++visits == 1 ? "q" : "d");
      if (p.row == 22 && p.col == 1) h.type("5\r");
      if (p.row == 20) h.pushKey(visits == 1 ? "1" : "2");
      if (p.text == "Press Enter to insert coin") h.pushKey(coins++ == 0 ? "\r" : "\x1b");
      if (p.text == "Press Enter to pull the arm") h.pushKey("\r");
      if (p.text == "Pull the trigger to insert") {
        if (coins++ < 3)
          h.pressButton(0);
        else
          h.pushKey("\x1b");
      }
      // Fully back for a moment, then at rest again.
      if (p.text == "Pull the joystick as if" && pulls++ == 0) {
        h.setStick(200);
        h.at(h.monotonicNs() + 300'000'000, [this] { h.setStick(100); });
      }
      if (p.row == 18) h.pushKey(visits == 1 ? "m" : "e");
      return true;
    }
    return false;
  };
  EXPECT_EQ(runProgram(con), 0);
  EXPECT_EQ(visits, 2);
  EXPECT_GT(pauses, 100);
  EXPECT_EQ(seen,
            "Please press;OK, and how ;Press #1 for;Press Enter ;Press Enter ;Press Enter ;"
            "Press M to M;Please press;OK, and how ;Press #1 for;Pull the tri;Pull the joy;"
            "Pull the tri;Press M to M;");
}

// The report of a fatal failure waits for its key with an offer of its own.
TEST_F(KeyOffers, TheFailureReportOffersItsKey) {
  bool asked = false;
  h.onIdle = [&] {
    if (h.presented().bytes(3, 1, 31) != "Hit any key to return to system") return false;
    EXPECT_EQ(h.offered,
              (KeyOffer{KeyOffer::Kind::AnyKey, {}, false, false, {"Return to system"}}));
    asked = true;
    h.pushKey("x");
    return true;
  };
  EXPECT_EQ(con.reportFatal({Failure::FileNotFound, "loadSymbolSet"}), 255);
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace reelix
