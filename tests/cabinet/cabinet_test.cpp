#include "cabinet/cabinet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cabinet/channels.h"
#include "console/console.h"
#include "console/pc_clock.h"
#include "hosts/headless/headless_host.h"
#include "visit/visit.h"

namespace reelix {
namespace {

constexpr std::uint8_t kGreen = makeAttr(2, 0);
constexpr std::uint8_t kWhite = makeAttr(15, 0);
constexpr std::uint8_t kFrame = makeAttr(9, 0);
constexpr std::uint8_t kPlate = makeAttr(1, 4);
constexpr std::uint8_t kGrey = makeAttr(7, 0);

// The finished cabinet, laid out row by row from the picture of the machine
// rather than from the order in which it is drawn.
CellScreen finishedCabinet() {
  CellScreen s;
  auto put = [&](int row, int col, int code, std::uint8_t attr) {
    s.at(row, col) = Cell{static_cast<std::uint8_t>(code), attr};
  };
  const std::uint8_t marquee[] = {makeAttr(28, 0), makeAttr(31, 0), makeAttr(25, 0)};
  for (int col = 18; col <= 52; ++col) put(1, col, '.', marquee[(col - 18) % 3]);
  for (int col = 16; col <= 53; ++col) put(2, col, 220, kGreen);
  for (int row = 3; row <= 18; ++row) {
    put(row, 15, 219, kGreen);
    put(row, 16, 219, kGreen);
    put(row, 53, 219, kGreen);
    put(row, 54, 178, kGreen);
    put(row, 55, 177, kGreen);
    put(row, 56, 176, kGreen);
  }
  for (int col = 18; col <= 51; ++col) {
    put(4, col, 205, kFrame);
    put(10, col, 205, kFrame);
  }
  for (int row = 5; row <= 9; ++row) {
    for (int col : {18, 29, 40, 51}) put(row, col, 186, kFrame);
  }
  for (int row : {6, 8}) {
    for (int col = 19; col <= 50; ++col) {
      if (col != 29 && col != 40) put(row, col, 196, kFrame);
    }
  }
  put(4, 58, 205, kWhite);
  put(4, 59, 205, kWhite);
  for (int row = 5; row <= 11; ++row) put(row, 58, 186, kWhite);
  put(11, 55, 219, kWhite);
  put(11, 56, 219, kWhite);
  put(11, 57, 205, kWhite);
  const std::string plate = "SILVER KETTLE  DUSTMOOR NEVADA";
  for (int col = 19; col <= 50; ++col) {
    put(12, col, 223, kPlate);
    put(13, col, col >= 20 && col <= 49 ? plate[col - 20] : ' ', kPlate);
    put(14, col, 220, kPlate);
  }
  for (int row = 12; row <= 14; ++row) {
    put(row, 18, 219, kPlate);
    put(row, 51, 219, kPlate);
  }
  put(16, 26, 222, kFrame);
  for (int col = 27; col <= 42; ++col) put(16, col, 220, kFrame);
  put(16, 43, 221, kFrame);
  for (int col = 17; col <= 52; ++col) put(17, col, 220, kGreen);
  return s;
}

void expectSameScreen(const CellScreen& actual, const CellScreen& expected) {
  int wrong = 0;
  for (int row = 1; row <= CellScreen::kRows; ++row) {
    for (int col = 1; col <= CellScreen::kCols; ++col) {
      const Cell& a = actual.at(row, col);
      const Cell& e = expected.at(row, col);
      if (a == e) continue;
      ADD_FAILURE() << "row " << row << " column " << col << ": glyph " << int(a.ch) << " in "
                    << int(a.attr) << ", expected glyph " << int(e.ch) << " in " << int(e.attr);
      if (++wrong == 20) return;
    }
  }
}

class CabinetTest : public ::testing::Test {
 protected:
  CabinetTest() : con(h.host()), g(con) { con.clearScreen(); }
  HeadlessHost h;
  Console con;
  Game g;
};

TEST_F(CabinetTest, DrawsTheFinishedMachineAndEndsInGrey) {
  drawCabinet(g);
  expectSameScreen(con.screen(), finishedCabinet());
  // The marquee's last dot is blanked again; the hub keeps its double line.
  EXPECT_EQ(con.screen().at(1, 53), (Cell{' ', kGrey}));
  EXPECT_EQ(con.screen().at(11, 57).ch, 205);
  EXPECT_EQ(con.colour(), kGrey);
  // Nothing of the drawing is spoken.
  EXPECT_EQ(h.consoleText, "");
}

TEST_F(CabinetTest, ACoinIsThreeClinksOneTickApart) {
  waitTick(g);  // start on a tick boundary
  const std::int64_t base = h.timeOfDayNs() - h.now();
  auto tickOf = [&](std::int64_t monotonic) { return pcclock::tickAt(base + monotonic); };
  const std::int64_t first = tickOf(h.now());

  coinSounds(g);

  ASSERT_EQ(h.tones.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(h.tones[i].frequency, i % 2 == 0 ? 1250 : 1000) << "tone " << i;
    EXPECT_EQ(tickOf(h.tones[i].start), first + static_cast<std::int64_t>(i / 2)) << "tone " << i;
  }
  // The second tone of a clink follows the first without a gap.
  EXPECT_EQ(h.tones[1].start, h.tones[0].end);
  // One wait after each clink.
  EXPECT_EQ(tickOf(h.now()), first + 3);
  EXPECT_EQ(h.bells.size(), 0u);
}

TEST_F(CabinetTest, TheArmGoesDownAndComesBackAsDrawn) {
  drawCabinet(g);
  const CellScreen drawn = con.screen();
  // Last round's pays line and remark on the side panel.
  writeDirect(g, 6, 62, "Pays $  0.50");
  writeDirect(g, 8, 62, "Better luck next ");
  writeDirect(g, 10, 62, "time, my friend. ");

  // The last two passes of the downstroke draw and wipe the same rows, so the
  // screen just before the last falling tone is the screen after the stroke.
  CellScreen bottom;
  h.onTone = [&](std::size_t count) {
    if (count == 17) bottom = con.screen();
  };
  armPull(g);

  for (int row = 4; row <= 11; ++row) {
    EXPECT_EQ(bottom.at(row, 58).ch, ' ') << "row " << row;
    EXPECT_EQ(bottom.at(row, 59).ch, ' ') << "row " << row;
  }
  EXPECT_EQ(bottom.at(12, 58), (Cell{205, kWhite}));
  EXPECT_EQ(bottom.at(12, 59), (Cell{205, kWhite}));
  EXPECT_EQ(bottom.at(11, 57), (Cell{205, kWhite}));
  EXPECT_EQ(bottom.bytes(8, 62, 6), "Better");  // the panel is still there

  // Nine clicks with falling tones, then nine with rising ones.
  std::vector<double> expected;
  for (int f = 900; f >= 100; f -= 100) expected.insert(expected.end(), {1250, double(f)});
  for (int f = 100; f <= 900; f += 100) expected.insert(expected.end(), {1000, double(f)});
  std::vector<double> heard;
  for (const auto& t : h.tones) heard.push_back(t.frequency);
  EXPECT_EQ(heard, expected);

  // Afterwards the arm is as drawn (the blanks beside and below it now bright
  // white), the side panel is blank in bright white, and a second pull leaves
  // no trace either.
  CellScreen expectedAfter = drawn;
  for (int row = 5; row <= 12; ++row) expectedAfter.at(row, 59) = Cell{' ', kWhite};
  expectedAfter.at(12, 58) = Cell{' ', kWhite};
  for (int col = 62; col <= 74; ++col) expectedAfter.at(6, col) = Cell{' ', kWhite};
  for (int col = 62; col <= 78; ++col) {
    expectedAfter.at(8, col) = Cell{' ', kWhite};
    expectedAfter.at(10, col) = Cell{' ', kWhite};
  }
  expectSameScreen(con.screen(), expectedAfter);
  EXPECT_EQ(con.colour(), kWhite);
  armPull(g);
  expectSameScreen(con.screen(), expectedAfter);
  EXPECT_EQ(h.consoleText, "");
}

}  // namespace
}  // namespace reelix
