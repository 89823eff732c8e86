/*
 * Loads wheel files of many shapes and checks the six symbol names that result, or the failure
 * thrown. The loader reads the file from the test's directory into the game's symbol set, with
 * names cut or padded to seven characters; a separate test drives the line reader directly, byte
 * by byte. After success and failure alike, file number 2 has to be closed again.
 */
#include "machine/symbol_set.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>

#include "machine/wheel_lines.h"
#include "machine_fixture.h"

namespace reelix {
namespace {

using namespace std::string_literals;

using SixLines = std::array<std::string, 6>;

// The symbol set in the order of the file's lines.
SixLines byLine(const SymbolSet& s) {
  return {s[0], s[5], s[4], s[3], s[2], s[1]};
}

const SixLines kFruit = {"LEMON  ", "CHERRY ", "ORANGE ", "PLUM   ", "BELL   ", "JACKPOT"};

struct WheelCase {
  const char* name;
  // Literals with NULs need the s suffix, or the string would stop at the first one. Those with
  // \x1a before a hex digit are split, or the escape would swallow that digit.
  std::string bytes;
  std::optional<SixLines> names;  // nothing: the read fails
  int failingLine = 0;            // the line whose read meets the end
};

class WheelFile : public InTempDir {};

TEST_F(WheelFile, LineRules) {
  const WheelCase cases[] = {
      {"crlf", "LEMON\r\nCHERRY\r\nORANGE\r\nPLUM\r\nBELL\r\nJACKPOT\r\n", kFruit},
      {"no line end after the sixth", "LEMON\r\nCHERRY\r\nORANGE\r\nPLUM\r\nBELL\r\nJACKPOT",
       kFruit},
      {"carriage returns alone", "LEMON\rCHERRY\rORANGE\rPLUM\rBELL\rJACKPOT\r", kFruit},
      {"line feeds alone are one line", "LEMON\nCHERRY\nORANGE\nPLUM\nBELL\nJACKPOT\n",
       std::nullopt, 2},
      {"five lines", "a\r\nb\r\nc\r\nd\r\ne\r\n", std::nullopt, 6},
      {"five lines, no end on the fifth", "a\r\nb\r\nc\r\nd\r\ne", std::nullopt, 6},
      {"seven lines", "LEMON\r\nCHERRY\r\nORANGE\r\nPLUM\r\nBELL\r\nJACKPOT\r\nEXTRA\r\n", kFruit},
      {"ctrl-z after the sixth", "LEMON\r\nCHERRY\r\nORANGE\r\nPLUM\r\nBELL\r\nJACKPOT\r\n\x1a",
       kFruit},
      {"ctrl-z cuts the sixth", "LEMON\r\nCHERRY\r\nORANGE\r\nPLUM\r\nBELL\r\nJACK\x1aPOT\r\n",
       SixLines{"LEMON  ", "CHERRY ", "ORANGE ", "PLUM   ", "BELL   ", "JACK   "}},
      {"ctrl-z before the sixth",
       "a\r\nb\r\nc\r\nd\r\ne\r\n\x1a"
       "f\r\n",
       std::nullopt, 6},
      {"ctrl-z first",
       "\x1a"
       "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n",
       std::nullopt, 1},
      {"empty file", "", std::nullopt, 1},
      {"nul dropped everywhere", "LE\0MON\r\0\nCHERRY\r\nORANGE\r\nPLUM\r\nBELL\r\n\0\0JACKPOT"s,
       kFruit},
      {"nul alone does not begin a line", "a\r\nb\r\nc\r\nd\r\ne\r\n\0\0"s, std::nullopt, 6},
      {"comma and quotes are characters", "a,b\r\n\"q\"\r\n\"x,y\",z\r\nd\r\ne\r\nf\r\n",
       SixLines{"a,b    ", "\"q\"    ", "\"x,y\",z", "d      ", "e      ", "f      "}},
      {"leading and trailing blanks stay", "  a\r\n\tb \r\nc\r\nd\r\ne\r\nf\r\n",
       SixLines{"  a    ", "\tb     ", "c      ", "d      ", "e      ", "f      "}},
      {"empty lines are blanks", "\r\n\rc\r\nd\r\ne\r\nf",
       SixLines{"       ", "       ", "c      ", "d      ", "e      ", "f      "}},
      {"cut and padded", "ABCDEFGHIJ\r\nABCDEFG\r\nABC\r\nd\r\ne\r\nf\r\n",
       SixLines{"ABCDEFG", "ABCDEFG", "ABC    ", "d      ", "e      ", "f      "}},
      {"stray line feed, and a return after it", "a\nb\r\nc\n\rd\r\ne\r\nf\r\ng\r\nh\r\n",
       SixLines{"a\nb    ", "c\n\rd   ", "e      ", "f      ", "g      ", "h      "}},
      {"a return after a consumed feed ends a line", "a\r\n\rb\r\nc\r\nd\r\ne\r\n",
       SixLines{"a      ", "       ", "b      ", "c      ", "d      ", "e      "}},
      {"high characters kept", "\xDB\xB1\xB0\r\nb\r\nc\r\nd\r\ne\r\nf\r\n",
       SixLines{"\xDB\xB1\xB0    ", "b      ", "c      ", "d      ", "e      ", "f      "}},
      {"long line", std::string(1 << 20, 'x') + "\r\nb\r\nc\r\nd\r\ne\r\nf",
       SixLines{"xxxxxxx", "b      ", "c      ", "d      ", "e      ", "f      "}},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("sltwheel.dat", c.bytes);
    // Cleared so that names left by the case before cannot pass for a fresh load.
    g.visit.symbols = {};
    if (c.names) {
      loadSymbolSet(g);
      EXPECT_EQ(byLine(g.visit.symbols), *c.names);
    } else {
      try {
        loadSymbolSet(g);
        ADD_FAILURE() << "the short file loaded";
      } catch (const FatalError& e) {
        EXPECT_EQ(e.failure, Failure::InputPastEndOfFile);
        EXPECT_EQ(e.where, "reading line " + std::to_string(c.failingLine) + " of " +
                               (dir() / "sltwheel.dat").string());
      }
    }
    EXPECT_FALSE(con.fileOpen(2));
  }
}

TEST_F(WheelFile, IndicesRunFromTheLoserThroughTheTopPrizeDown) {
  writeFile("sltwheel.dat", "LEMON\r\nCHERRY\r\nORANGE\r\nPLUM\r\nBELL\r\nJACKPOT\r\n");
  loadSymbolSet(g);
  // A reference, so the second load below shows through it.
  const SymbolSet& s = g.visit.symbols;
  EXPECT_EQ(s[0], "LEMON  ");
  EXPECT_EQ(s[5], "CHERRY ");
  EXPECT_EQ(s[4], "ORANGE ");
  EXPECT_EQ(s[3], "PLUM   ");
  EXPECT_EQ(s[2], "BELL   ");
  EXPECT_EQ(s[1], "JACKPOT");

  // Read anew at every visit: an edit shows at the next load.
  writeFile("sltwheel.dat", "a\r\nb\r\nc\r\nd\r\ne\r\nSEVEN\r\n");
  loadSymbolSet(g);
  EXPECT_EQ(s[1], "SEVEN  ");
  EXPECT_EQ(s[0], "a      ");
}

TEST_F(WheelFile, MissingFileIsNotFound) {
  try {
    loadSymbolSet(g);
    ADD_FAILURE() << "loaded without a file";
  } catch (const FatalError& e) {
    // A missing file fails at the opening with a failure of its own, unlike a short file, which
    // fails at the line that cannot be read.
    EXPECT_EQ(e.failure, Failure::FileNotFound);
    // The note names the file and the directory it was looked for in.
    EXPECT_EQ(e.where, "opening " + (dir() / "sltwheel.dat").string());
  }
  EXPECT_FALSE(con.fileOpen(2));
}

TEST(WheelLineReader, KeepsSevenCharactersOfAnyLineAndStopsAfterTheSixth) {
  WheelLineReader r;
  // A line of 4 KiB: nothing beyond its first seven characters is held, so the
  // line never grows past a small string's room.
  for (int i = 0; i < 4096; ++i) ASSERT_TRUE(r.feed('a' + i % 26));
  EXPECT_EQ(r.lines()[0], "abcdefg");
  EXPECT_LE(r.lines()[0].capacity(), 64u);
  // Each pass ends the current line and begins the next with its own number, so the sixth line,
  // index 5, holds "5" and is still open after the loop.
  for (int line = 1; line < 6; ++line) {
    ASSERT_TRUE(r.feed('\r'));
    ASSERT_TRUE(r.feed('\n'));
    ASSERT_TRUE(r.feed('0' + line));
  }
  // The return that ends the sixth line is the last byte wanted.
  EXPECT_FALSE(r.feed('\r'));
  // Once the sixth line is complete the reader goes on refusing bytes, and the x must not turn up
  // in that line.
  EXPECT_FALSE(r.feed('x'));
  EXPECT_EQ(r.linesRead(), 6);
  EXPECT_FALSE(r.endedShort());
  // The reader's lines are not padded, unlike the names in the loaded symbol set.
  EXPECT_EQ(r.lines()[5], "5");
}

}  // namespace
}  // namespace reelix
