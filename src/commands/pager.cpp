/*
 * Carries out a few DOS-style command lines inside the program and shows their output over the
 * game's screen. ScreenCommands::run starts or continues the overlay's text screen, then
 * runStandIn parses the line and calls back to clear, print or page, which write on that text
 * screen and present it. The overlay must therefore be begun before any of them runs. The game's
 * own pictures pass through the same overlay, which holds them back until the game shows something
 * different.
 */
#include "commands/pager.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "console/native.h"

namespace reelix {
namespace {

constexpr std::uint8_t kTextAttr = makeAttr(7, 0);
// The last row is left for the More prompt.
constexpr int kPageRows = CellScreen::kRows - 1;
// More than any help document; a bigger file is shown up to here.
constexpr std::size_t kMostDocumentBytes = 4u << 20;

// Only A to Z are lowered, so CP437 bytes above 127 pass through unchanged whatever the locale.
std::string lowerTrimmed(const std::string& line) {
  std::string out;
  for (char c : line) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  std::size_t start = out.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : out.substr(start);
}

// The document's screen rows: tabs expanded, long lines cut at column 80.
std::vector<std::string> documentRows(std::string_view text) {
  // Byte 1A is the DOS end-of-file mark; it and all that follows are dropped.
  if (std::size_t eof = text.find('\x1a'); eof != std::string_view::npos)
    text = text.substr(0, eof);
  std::vector<std::string> rows;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string expanded;
    for (char c : line) {
      if (c == '\t') {
        // A tab gives at least one blank: after two characters it fills up to 8, and after exactly
        // 8 it goes on to 16.
        do expanded += ' ';
        while (expanded.size() % 8 != 0);
      } else {
        expanded += c;
      }
    }
    std::size_t at = 0;
    // The body runs once even for an empty line, which keeps blank lines as rows. A line of 80
    // characters gives one row, one of 81 gives two.
    do {
      rows.push_back(expanded.substr(at, CellScreen::kCols));
      at += CellScreen::kCols;
    } while (at < expanded.size());
  }
  return rows;
}

enum class PageKey { Next, Stop };

PageKey waitForPageKey(PagerIo& io) {
  io.display.offerKeys({KeyOffer::Kind::Keys, " q", false, false, {"Next page", "Stop reading"}});
  for (;;) {
    // Keys already waiting are taken one after another, and the clock sleeps only when there are
    // none. The whole key string is compared, so a longer sequence that merely begins with Escape
    // does not stop the reading.
    if (std::optional<std::string> key = io.keys.pollKey()) {
      if (io.callbacks.keyTaken) io.callbacks.keyTaken();
      const std::string& k = *key;
      if (k == " " || k == "\r" || k == "\n") return PageKey::Next;
      if (k == "q" || k == "Q" || k == "\x1b" || k == "\x03") return PageKey::Stop;
      continue;
    }
    io.clock.sleepUntil(Clock::kUntilKey, true);
  }
}

// The bytes of a regular file, or nothing (errno says why).
std::optional<std::string> readDocument(const char* name) {
  int fd = native::openForReading(name);
  if (fd < 0) return std::nullopt;
  if (!native::isRegularFile(fd)) {
    ::close(fd);
    // Set after the close, which could change errno; runStandIn picks its message by this value.
    errno = EACCES;
    return std::nullopt;
  }
  std::string bytes;
  char buf[16384];
  // The size is checked before each read, so the result can pass the limit by less than one
  // buffer.
  while (bytes.size() < kMostDocumentBytes) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::optional<std::string> readHelpDocument() {
  return readDocument("reelix.doc");
}

std::optional<std::string> StandInScreen::readHelp() {
  return readHelpDocument();
}

// ---------------------------------------------------------------- TextScreen

TextScreen::TextScreen(const CellScreen& start, CursorState cursor)
    : screen_(start),
      row_(std::clamp(cursor.row, 1, CellScreen::kRows)),
      col_(std::clamp(cursor.col, 1, CellScreen::kCols)) {}

CursorState TextScreen::cursor() const {
  // After a character in column 80 col_ is 81, so the reported column is held at the edge.
  return {row_, std::min(col_, CellScreen::kCols), true};
}

void TextScreen::lineEnd() {
  col_ = 1;
  // On the last row the picture moves up instead, and row_ stays where it is.
  if (row_ == CellScreen::kRows) {
    screen_.scrollUp(kTextAttr);
  } else {
    ++row_;
  }
}

void TextScreen::clear() {
  screen_.fillRows(1, CellScreen::kRows, Cell{' ', kTextAttr});
  row_ = 1;
  col_ = 1;
}

void TextScreen::write(std::string_view cp437) {
  auto put = [this](char c) {
    // The wrap waits for the next character. A full 80-column row followed by a line end therefore
    // moves down one row, not two, which the pager's rows depend on.
    if (col_ > CellScreen::kCols) lineEnd();
    screen_.at(row_, col_) = Cell{static_cast<std::uint8_t>(c), kTextAttr};
    ++col_;
  };
  for (char c : cp437) {
    switch (c) {
      case '\r':
        col_ = 1;
        break;
      case '\n':
        lineEnd();
        break;
      case '\b':
        // Backspace only moves the cursor; the character under it stays until overwritten.
        if (col_ > 1) --col_;
        break;
      case '\a':
        ++bells_;
        break;
      case '\t':
        do put(' ');
        while (col_ <= CellScreen::kCols && (col_ - 1) % 8 != 0);
        break;
      default:
        put(c);
    }
  }
}

// ---------------------------------------------------------------- pager

bool pageDocument(std::string_view cp437, TextScreen& screen, PagerIo io) {
  std::vector<std::string> rows = documentRows(cp437);
  auto shown = [&](const std::string& page) {
    if (io.callbacks.shown && !page.empty()) io.callbacks.shown(page);
  };
  std::string page;
  int rowsOnPage = 0;
  for (const std::string& row : rows) {
    // The prompt comes only when another row is waiting, so a document of exactly 24 rows is shown
    // without one and a document of 25 rows asks once.
    if (rowsOnPage == kPageRows) {
      screen.write(kMorePrompt);
      io.display.present(screen.screen(), screen.cursor());
      shown(page);
      PageKey key = waitForPageKey(io);
      // Blanks over the prompt and a return to column 1 let the next row take its place.
      screen.write("\r" + std::string(kMorePrompt.size(), ' ') + "\r");
      if (key == PageKey::Stop) {
        io.display.present(screen.screen(), screen.cursor());
        return false;
      }
      page.clear();
      rowsOnPage = 0;
    }
    screen.write(row);
    screen.write("\r\n");
    // The page handed to the callback leaves out the prompt and any blank rows before its first
    // text; a page of blank rows alone is not reported.
    if (!page.empty()) page += '\n';
    page += row;
    ++rowsOnPage;
  }
  io.display.present(screen.screen(), screen.cursor());
  shown(page);
  return true;
}

// ---------------------------------------------------------------- commands

StandInCommand parseStandIn(const std::string& commandLine) {
  // Whole lines are compared, so apart from ECHO extra blanks between the words make a command
  // unknown.
  const std::string line = lowerTrimmed(commandLine);
  StandInCommand c;
  if (line == "smile") {
    c.kind = StandIn::Smile;
  } else if (line == "erase smile.bat") {
    c.kind = StandIn::EraseSmile;
  } else if (line == "cls") {
    c.kind = StandIn::Cls;
  } else if (line == "type reelix.doc|more" || line == "type reelix.doc | more") {
    c.kind = StandIn::TypeHelp;
  } else if (line.rfind("echo ", 0) == 0 || line.rfind("echo\t", 0) == 0 || line == "echo") {
    // ECHO drops the one blank after the word and keeps the rest as typed,
    // trailing blanks included.
    c.kind = StandIn::Echo;
    // Cut from the line as typed, since the lowered copy has lost its capitals and outer blanks.
    // "ECHO  Hi " leaves two blanks before Hi, and dropping one gives " Hi ".
    c.echoText = commandLine.substr(commandLine.find_first_not_of(" \t") + 4);
    if (!c.echoText.empty()) c.echoText.erase(0, 1);
  }
  return c;
}

void runStandIn(const std::string& commandLine, StandInScreen& screen) {
  StandInCommand command = parseStandIn(commandLine);
  switch (command.kind) {
    case StandIn::Smile:
      break;
    case StandIn::EraseSmile:
      ::unlink("smile.bat");
      break;
    case StandIn::Cls:
      screen.clear();
      break;
    case StandIn::TypeHelp:
      // A screen that pages the file itself ends the command here; otherwise the text is read and
      // paged below.
      if (screen.pageFile("reelix.doc")) break;
      if (std::optional<std::string> doc = screen.readHelp()) {
        screen.page(*doc);
      } else {
        // Errno must still be the one left by readHelp, so no other call may come between.
        screen.print(errno == ENOENT || errno == ENOTDIR ? "File not found - reelix.doc\r\n"
                                                         : "Access denied - reelix.doc\r\n");
      }
      break;
    case StandIn::Echo:
      screen.print(command.echoText + "\r\n");
      break;
    case StandIn::Other:
      screen.print("Bad command or file name\r\n");
      break;
  }
}

// ---------------------------------------------------------------- overlay

bool CommandOverlay::gameShows(const CellScreen& screen, CursorState cursor) {
  // While a command's output is up, the game presenting the same screen and cursor again must not
  // wipe it. Any difference, even in the cursor's visibility, drops the output and lets the game's
  // picture through.
  const bool sameAsBefore = screen == game_ && cursor.row == gameCursor_.row &&
                            cursor.col == gameCursor_.col && cursor.visible == gameCursor_.visible;
  if (text_ && sameAsBefore) return false;
  text_.reset();
  game_ = screen;
  gameCursor_ = cursor;
  return true;
}

TextScreen& CommandOverlay::beginCommand() {
  // A command that follows another goes on where that one left off; otherwise
  // it starts on the game's screen at the game's cursor.
  if (!text_) text_.emplace(game_, gameCursor_);
  return *text_;
}

// ---------------------------------------------------------------- screen commands

ScreenCommands::ScreenCommands(Display& display, KeySource& keys, Clock& clock,
                               PagerCallbacks callbacks)
    : display_(display), keys_(keys), clock_(clock), callbacks_(std::move(callbacks)) {}

void ScreenCommands::present(const CellScreen& screen, CursorState cursor) {
  presentRows(screen, cursor, CellScreen::kAllRows);
}

void ScreenCommands::presentRows(const CellScreen& screen, CursorState cursor,
                                 std::uint32_t changedRows) {
  // Asked before gameShows, which may take the overlay down and so lose the answer.
  const bool covered = overlay_.up();
  if (!overlay_.gameShows(screen, cursor)) return;
  // After a command's picture the display last showed that one, not the
  // game's: any row may differ.
  display_.presentRows(screen, cursor, covered ? CellScreen::kAllRows : changedRows);
}

void ScreenCommands::show() {
  display_.present(overlay_.text().screen(), overlay_.text().cursor());
}

void ScreenCommands::clear() {
  overlay_.text().clear();
  show();
}

void ScreenCommands::print(std::string_view text) {
  TextScreen& screen = overlay_.text();
  // The text screen only counts bells, so the difference over this write is how many to ring.
  int bellsBefore = screen.bells();
  screen.write(text);
  for (int i = screen.bells(); i > bellsBefore; --i) display_.bell();
  show();
  // The callback gets the text without its closing line ends, and nothing at all when only those
  // were printed.
  std::string_view line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (callbacks_.shown && !line.empty()) callbacks_.shown(line);
}

std::optional<std::string> ScreenCommands::readHelp() {
  return callbacks_.readHelp ? callbacks_.readHelp() : readHelpDocument();
}

void ScreenCommands::page(std::string_view document) {
  // Stopping early and reading to the end finish the command alike, so the pager's answer is not
  // used.
  pageDocument(document, overlay_.text(), PagerIo{display_, keys_, clock_, callbacks_});
}

CommandRunner::Result ScreenCommands::run(const std::string& commandLine) {
  overlay_.beginCommand();
  runStandIn(commandLine, *this);
  return Result::Ran;
}

}  // namespace reelix
