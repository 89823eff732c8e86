/*
 * Checks the path from the game's raw console writes to the words a voice is given, without any
 * speech program. UtteranceGatherer collects writes and hands them over as one utterance when the
 * game waits; speakableLine turns a line's code page 437 bytes into UTF-8; speakableText puts
 * money and number signs into words. Each test runs a table of inputs against exact results, so a
 * new rule needs only a new row.
 */
#include "devices/speech/utterances.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reelix::speech {
namespace {

// A script of console-device writes; kWait stands for the game waiting.
constexpr const char* kWait = "<wait>";

// An empty utterance is not recorded, so a wait with nothing before it leaves no trace. Nothing is
// taken after the last step, which is why text without a closing wait stays unsaid.
std::vector<std::string> run(const std::vector<std::string>& script) {
  UtteranceGatherer gatherer;
  std::vector<std::string> said;
  for (const auto& step : script) {
    if (step == kWait) {
      std::string u = gatherer.takeUtterance();
      if (!u.empty()) said.push_back(u);
    } else {
      gatherer.write(step);
    }
  }
  return said;
}

// what names the row in a failure message; said lists the utterances in order, one for each wait
// that had something to say.
struct GatherCase {
  const char* what;
  std::vector<std::string> script;
  std::vector<std::string> said;
};

// Lines are joined with a comma, as in "Cherry, Lemon", but with a blank alone after closing
// punctuation or between a dollar sign and its amount: "Pays $" and "0" become "Pays $ 0".
TEST(UtteranceGatherer, WritesBetweenTwoWaitsAreOneUtterance) {
  const GatherCase cases[] = {
      {"money line written in two parts is heard with the prompt",
       {"You now have $", "\r\n", "100.00", "\r\n", "Press Enter to insert coin", "\r\n", kWait},
       {"You now have $ 100.00, Press Enter to insert coin"}},
      {"pieces without a line end join their line",
       {"You played the ", "Quarter", " machine", "\r\n", kWait},
       {"You played the Quarter machine"}},
      {"a line end split over two writes", {"Cherry\r", "\nLemon\r\n", kWait}, {"Cherry, Lemon"}},
      {"each wait closes one utterance, nothing is carried over",
       {"Cherry \r\n", kWait, "Bell   \r\n", kWait, kWait, "Orange\r\n", kWait},
       {"Cherry", "Bell", "Orange"}},
      {"blanks trimmed and squeezed, blank lines dropped",
       {"   Pays $  ", "\r\n", "    0", "\r\n", std::string(60, ' ') + "\r\n", "\r\n", kWait},
       {"Pays $ 0"}},
      {"only blanks between two waits says nothing",
       {std::string(55, ' ') + "\r\n", kWait, kWait},
       {}},
      {"an unfinished line is said at the wait; its continuation later",
       {"*Break*", kWait, " more\r\n", kWait},
       {"*Break*", "more"}},
      {"a line ending in punctuation runs on with a blank",
       {"Well done!\r\nPlay again?\r\nYes\r\n", kWait},
       {"Well done! Play again? Yes"}},
      {"nothing written, nothing said", {kWait}, {}},
      {"text after the last wait is not said until the next", {"Hello\r\n"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.script), c.said) << c.what;
}

// Some literals are split because a hex escape takes in every hex digit after it: "\x9C5" would be
// one escape. The row with a NUL gives its length, 5, since the string would otherwise end there;
// its two control codes become one blank and the NUL at the end is trimmed.
TEST(SpeakableLine, CodePage437BecomesUtf8AndControlsBlanks) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"caf\x82", "caf\xC3\xA9"},  // é
      {"\x9C"
       "5",
       "\xC2\xA3"
       "5"},  // £
      {"a\xFF"
       "b",
       "a b"},  // the PC's non-breaking blank
      {std::string("a\x07\x09"
                   "b\0",
                   5),
       "a b"},                                   // control codes
      {"\xB1\xB1", "\xE2\x96\x92\xE2\x96\x92"},  // shade glyphs stay glyphs
      {"  \t ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(speakableLine(c.in), c.out) << c.in;
}

// An amount has no decimals or exactly two, so $1.234 and $1.5.3 stay as written, while a comma or
// full stop after it is kept. Zero parts are left out: 1.00 is "1 dollar", 0.10 is "10 cents", and
// 0.00, even with a minus, is "no money". A % between the sign and the digits is dropped. "#"
// becomes "number" only directly before a digit.
TEST(SpeakableText, MoneyAndNumbersInWords) {
  const struct {
    const char* sent;
    const char* said;
  } cases[] = {
      {"You now have $   4.95", "You now have 4 dollars and 95 cents"},
      {"You now have $ 4.95, Press Enter", "You now have 4 dollars and 95 cents, Press Enter"},
      {"Pays $   0.10", "Pays 10 cents"},
      {"Pays $ 0.05", "Pays 5 cents"},
      {"Pays $   0", "Pays no money"},
      {"You quit with $ 0.00", "You quit with no money"},
      {"You now have $ -0.00", "You now have no money"},
      {"$ 1.00 $ 1.01 $ 0.01 $ 2.50", "1 dollar 1 dollar and 1 cent 1 cent 2 dollars and 50 cents"},
      {"You started with $ 500.00.", "You started with 500 dollars."},
      {"You now have $  12", "You now have 12 dollars"},
      {"You now have $%1000.00", "You now have 1000 dollars"},
      {"You now have $ %1234.50", "You now have 1234 dollars and 50 cents"},
      {"You now have $ -0.10", "You now have minus 10 cents"},
      {"You now have $%-123.45", "You now have minus 123 dollars and 45 cents"},
      {"Press #1 for keyboard or #2 for joystick",
       "Press number 1 for keyboard or number 2 for joystick"},
      {"a#1", "a number 1"},
      {"  Ned   Vantrel\tgreets  ", "Ned Vantrel greets"},
      // Signs that are not money or a number stay as they are.
      {"You now have $", "You now have $"},
      {"$ ABC $5a $1.5.3 $1.234", "$ ABC $5a $1.5.3 $1.234"},
      {"# 1, #, Ha! Ha! 100%", "# 1, #, Ha! Ha! 100%"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(speakableText(c.sent), c.said) << c.sent;
}

}  // namespace
}  // namespace reelix::speech
