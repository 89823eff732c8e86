#include "commands/pager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "hosts/headless/headless_host.h"
#include "machine/machine_fixture.h"

namespace reelix {
namespace {

// Rows come back padded with blanks to the full width, so the comparisons drop them. A row of
// nothing but blanks becomes "".
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string numberedLines(int count) {
  std::string doc;
  for (int i = 1; i <= count; ++i) doc += "line " + std::to_string(i) + "\n";
  return doc;
}

class PagerTest : public ::testing::Test {
 protected:
  // The rows and cursor the player sees each time the pager waits, then the key.
  void atEachWait(std::vector<std::string> keys) {
    for (std::string& key : keys) {
      // The step runs later, during the wait, so it holds its own copy of the key; a reference
      // would dangle once the vector is gone. Recording comes before the push, so the picture is
      // the one the key answers.
      host.thenStep([this, key] {
        seen.push_back(host.presented());
        cursors.push_back(host.presentedCursor());
        host.pushKey(key);
      });
    }
  }
  // True when the document was shown to its end, false when the player stopped it. The one host
  // fills all three of the pager's device roles.
  bool page(std::string_view doc) {
    return pageDocument(doc, screen, PagerIo{host, host, host, callbacks});
  }
  std::string row(const CellScreen& s, int r) { return trimmed(s.bytes(r, 1, 80)); }

  HeadlessHost host;
  TextScreen screen;
  std::vector<std::string> pages;
  int keysTaken = 0;
  // The page arrives as a view and is stored as a string of its own, so it can be checked after
  // the pager has returned.
  PagerCallbacks callbacks{[this](std::string_view p) { pages.emplace_back(p); },
                           [this] { ++keysTaken; }};
  std::vector<CellScreen> seen;
  std::vector<CursorState> cursors;
};

TEST_F(PagerTest, ShowsPagesOf24RowsWithThePromptBelow) {
  // 50 lines make pages of 24, 24 and 2, hence two waits. Space and Enter both turn the page.
  atEachWait({" ", "\r"});
  EXPECT_TRUE(page(numberedLines(50)));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(row(seen[0], 1), "line 1");
  EXPECT_EQ(row(seen[0], 24), "line 24");
  EXPECT_EQ(row(seen[0], 25), "-- More --");
  EXPECT_EQ(cursors[0].row, 25);
  // The prompt is ten characters long, so the cursor rests in column 11.
  EXPECT_EQ(cursors[0].col, 11);
  EXPECT_TRUE(cursors[0].visible);
  EXPECT_EQ(row(seen[1], 1), "line 25");
  EXPECT_EQ(row(seen[1], 24), "line 48");
  EXPECT_EQ(row(seen[1], 25), "-- More --");
  // The last page scrolls in below the one before; the prompt is gone.
  const CellScreen& last = host.presented();
  EXPECT_EQ(row(last, 22), "line 48");
  EXPECT_EQ(row(last, 24), "line 50");
  EXPECT_EQ(row(last, 25), "");
  EXPECT_EQ(host.presentedCursor().row, 25);
  EXPECT_EQ(host.presentedCursor().col, 1);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].substr(0, 14), "line 1\nline 2\n");
  EXPECT_EQ(pages[2], "line 49\nline 50");
  EXPECT_EQ(keysTaken, 2);
}

TEST_F(PagerTest, StopsOnQAndIgnoresOtherKeys) {
  // The second key is a two-byte one starting with a zero byte, so its length must be given; the
  // bare literal would end up empty. Ignored keys are still reported, which is why keysTaken
  // reaches 3.
  atEachWait({"x", std::string("\0H", 2), "q"});
  EXPECT_FALSE(page(numberedLines(30)));
  // Every wait showed the first page.
  ASSERT_EQ(seen.size(), 3u);
  for (const CellScreen& s : seen) EXPECT_EQ(row(s, 24), "line 24");
  EXPECT_EQ(row(host.presented(), 25), "");
  EXPECT_EQ(row(host.presented(), 24), "line 24");
  EXPECT_EQ(pages.size(), 1u);
  EXPECT_EQ(keysTaken, 3);
}

TEST_F(PagerTest, RowsOfTabsLongLinesAndTheEndOfFileMark) {
  // 22 short lines, then a tab line, then a line of two rows across the page
  // boundary, then text after a Ctrl-Z that is never shown.
  std::string doc = numberedLines(22) + "a\tb\r\n" + std::string(100, 'x') + "\nend\n\x1ahidden\n";
  atEachWait({" "});
  EXPECT_TRUE(page(doc));
  ASSERT_EQ(seen.size(), 1u);
  // The tab goes on to column 9, the next multiple of eight plus one, leaving seven blanks after
  // the "a".
  EXPECT_EQ(row(seen[0], 23), "a       b");
  // Pages are counted in screen rows, not lines: 80 of the 100 letters fill row 24 and the other
  // 20 open the next page.
  EXPECT_EQ(row(seen[0], 24), std::string(80, 'x'));
  const CellScreen& last = host.presented();
  EXPECT_EQ(row(last, 23), std::string(20, 'x'));
  EXPECT_EQ(row(last, 24), "end");
  EXPECT_EQ(host.presented().text().find("hidden"), std::string::npos);
}

TEST(TextScreenTest, WritesAtTheCursorWrapsAndScrolls) {
  CellScreen start;
  start.at(1, 1).ch = 'G';
  start.at(25, 1) = Cell{'#', makeAttr(14, 1)};
  TextScreen t(start, CursorState{25, 79, false});
  t.write("abc");  // wraps after column 80 and scrolls
  // "a" and "b" take columns 79 and 80 of row 25; "c" forces the scroll that lifts them, and the
  // '#', to row 24 and pushes the 'G' off the top.
  EXPECT_EQ(t.screen().bytes(24, 79, 2), "ab");
  EXPECT_EQ(t.screen().at(24, 1).ch, '#');
  EXPECT_EQ(t.screen().at(24, 79).attr, makeAttr(7, 0));
  EXPECT_EQ(t.screen().bytes(25, 1, 1), "c");
  EXPECT_NE(t.screen().at(1, 1).ch, 'G');
  t.write("\tx\by\a\rZ");
  // From column 2 the tab leads to column 9, the backspace lets "y" replace "x", and the carriage
  // return lets "Z" replace the "c".
  EXPECT_EQ(t.screen().bytes(25, 1, 10), "Z       y ");
  EXPECT_EQ(t.bells(), 1);
  EXPECT_EQ(t.cursor().col, 2);
  t.clear();
  EXPECT_EQ(t.screen().text().find_first_not_of('\n'), std::string::npos);
  EXPECT_EQ(t.cursor().row, 1);
}

// Case and outer blanks don't matter in a command. Echo drops a single blank after its name and
// keeps the rest, trailing blanks included, while "echoes" shows that the name must end there.
TEST(StandInTest, RecognisesTheGamesCommandLines) {
  struct Case {
    const char* line;
    StandIn kind;
    const char* echo;
  } cases[] = {
      {"smile", StandIn::Smile, ""},
      {"ERASE smile.bat ", StandIn::EraseSmile, ""},
      {"cls", StandIn::Cls, ""},
      {"type reelix.doc|more", StandIn::TypeHelp, ""},
      {"  Type REELIX.DOC | more", StandIn::TypeHelp, ""},
      {"echo  press any key to continue", StandIn::Echo, " press any key to continue"},
      {"ECHO hi  ", StandIn::Echo, "hi  "},
      {"echo", StandIn::Echo, ""},
      {"echoes", StandIn::Other, ""},
      {"type other.doc|more", StandIn::Other, ""},
  };
  for (const Case& c : cases) {
    StandInCommand got = parseStandIn(c.line);
    EXPECT_EQ(got.kind, c.kind) << c.line;
    EXPECT_EQ(got.echoText, c.echo) << c.line;
  }
}

// Every picture the host is asked to show, passed on to the headless host.
struct Frames final : Display {
  explicit Frames(HeadlessHost& h) : host(h) {}
  // Goes through presentRows so that a full picture is logged once, with the all-rows mask, and
  // both lists stay the same length.
  void present(const CellScreen& s, CursorState c) override {
    presentRows(s, c, CellScreen::kAllRows);
  }
  void presentRows(const CellScreen& s, CursorState c, std::uint32_t rows) override {
    shown.push_back(s);
    changedRows.push_back(rows);
    host.presentRows(s, c, rows);
  }
  void bell() override { host.bell(); }
  bool interactive() const override { return true; }
  HeadlessHost& host;
  std::vector<CellScreen> shown;
  std::vector<std::uint32_t> changedRows;
};

// The stand-in commands between a console and the headless host, in a
// temporary folder of their own.
class ScreenCommandsTest : public InTempDir {
 protected:
  std::string row(int r) { return trimmed(h.presented().bytes(r, 1, 80)); }

  // The order of these members matters: the commands refer to frames and the console refers to the
  // commands, so each must be built before its user.
  Frames frames{h};
  std::vector<std::string> said;
  ScreenCommands commands{frames, h, h,
                          PagerCallbacks{[this](std::string_view t) { said.emplace_back(t); }, {}}};
  // The commands stand in as both the display and the command runner, so they see the game's
  // pictures as well as its command lines.
  Console console{Host{commands, h, h, h, h, commands, h}};
};

TEST_F(ScreenCommandsTest, TheHelpScreenPagesTheDocumentOnTheCellScreen) {
  writeFile("reelix.doc", numberedLines(30));
  console.moveCursor(5, 10);
  console.printText(kScreen, "the game's screen", false);
  h.thenStep([this] { h.pushKey(" "); });
  console.runCommand("cls");
  console.runCommand("type reelix.doc|more");
  console.runCommand("echo  press any key to continue");
  // The game's picture was shown once, before the first command, and never
  // again between the commands.
  int gamePictures = 0;
  for (const CellScreen& s : frames.shown)
    gamePictures += s.text().find("the game's screen") != std::string::npos;
  EXPECT_EQ(gamePictures, 1);
  EXPECT_EQ(row(1), "line 8");
  EXPECT_EQ(row(23), "line 30");
  EXPECT_EQ(row(24), " press any key to continue");
  EXPECT_EQ(h.presentedCursor().row, 25);
  ASSERT_EQ(said.size(), 3u);
  EXPECT_EQ(said[2], " press any key to continue");
  // Once the game draws again, its own screen is shown.
  console.printText(kScreen, "!", false);
  console.flush();
  // The "!" lands right behind the earlier text because the commands left the console's own cells
  // and cursor alone.
  EXPECT_EQ(trimmed(h.presented().bytes(5, 10, 30)), "the game's screen!");
}

TEST_F(ScreenCommandsTest, MissingDocumentUnknownCommandAndTheBatchFile) {
  writeFile("smile.bat", "prompt $e[0m\r\n");
  console.moveCursor(3, 1);
  console.runCommand("smile");
  console.runCommand("erase smile.bat");
  EXPECT_FALSE(std::filesystem::exists("smile.bat"));
  console.runCommand("type reelix.doc|more");
  console.runCommand("dir");
  // Both go on from the game's cursor, one line after the other.
  EXPECT_EQ(row(3), "File not found - reelix.doc");
  EXPECT_EQ(row(4), "Bad command or file name");
  EXPECT_EQ(said,
            (std::vector<std::string>{"File not found - reelix.doc", "Bad command or file name"}));
  // A folder of that name exists but can't be read as a document, which gives a different message
  // from a missing file.
  std::filesystem::create_directory("reelix.doc");
  console.runCommand("type reelix.doc|more");
  EXPECT_EQ(row(5), "Access denied - reelix.doc");
}

TEST_F(ScreenCommandsTest, TheRowsThatChangedArePassedOnAndAllOfThemAfterACommand) {
  console.printText(kScreen, "first", false);
  // Hands over row 1 first, so that the next flush has just row 7 to report.
  console.flush();
  console.moveCursor(7, 1);
  console.printText(kScreen, "row seven", false);
  console.flush();
  EXPECT_EQ(frames.changedRows.back(), CellScreen::rowBit(7));
  console.runCommand("echo over the game");
  console.moveCursor(9, 1);
  console.printText(kScreen, "row nine", false);
  console.flush();
  // The display showed the command's picture last: every row is drawn again.
  EXPECT_EQ(frames.changedRows.back(), CellScreen::kAllRows);
  EXPECT_EQ(row(7), "row seven");
  EXPECT_EQ(row(9), "row nine");
  // The headless host copies just the rows it is told of, so a mask with row 9 alone would have
  // left the echoed text standing.
  EXPECT_EQ(h.presented().text().find("over the game"), std::string::npos);
}

}  // namespace
}  // namespace reelix
