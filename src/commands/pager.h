// The game's own commands: the command interpreter and the pager, for hosts that have none.
// The interpreter stands in for the PC's where there is none (a window, a web
// page, a terminal without COMSPEC), and the pager shows the help document
// there a page at a time.
//
// Everything here works on an 80 x 25 cell screen and reaches the machine only
// through the Display, KeySource and Clock interfaces, so any host can use it:
//
//   ScreenCommands commands(realDisplay, keys, clock, callbacks);
//   Host host{commands /* as the Display */, keys, clock, ..., commands, ...};
//
// ScreenCommands stands between the console and the host's display: it passes
// every picture on, remembers the last one, and its commands write on top of it
// as the PC's command interpreter writes on the game's screen. While the game
// shows nothing new after a command, the command's picture stays up.
//
// A host that writes the stand-ins' output itself (a terminal, whose pager
// programs write on the screen too) calls runStandIn with a StandInScreen of
// its own, and keeps what it shows in a CommandOverlay.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/cell_screen.h"
#include "console/host.h"

namespace reelix {

// A cell screen written the way the PC's console output writes text: from the
// cursor on, a carriage return goes to column 1, a line feed to the start of
// the next row, the text wraps after column 80 and the screen scrolls up at
// the bottom. Characters take the colour 7 on 0.
class TextScreen {
 public:
  TextScreen() = default;
  TextScreen(const CellScreen& start, CursorState cursor);

  // Code-page-437 bytes; a tab goes on to the next multiple of 8 columns.
  // A bell character is counted in bells() and not shown.
  void write(std::string_view cp437);
  // Blanks all 25 rows and puts the cursor in the top left corner.
  void clear();

  const CellScreen& screen() const { return screen_; }
  // The cursor, shown (a command interpreter always shows it).
  CursorState cursor() const;
  int bells() const { return bells_; }

 private:
  void lineEnd();

  CellScreen screen_;
  int row_ = 1;
  int col_ = 1;
  int bells_ = 0;
};

// What the pager and the commands tell the rest of the host, and ask of it.
struct PagerCallbacks {
  // Each text as it is shown, in code page 437: every page of the document
  // (its lines joined by '\n'), and each line the commands print. For speech.
  std::function<void(std::string_view)> shown;
  // A key was taken (speech of the page may be cut short).
  std::function<void()> keyTaken;
  // The help document for "type reelix.doc|more": its bytes, or nothing with
  // errno saying why; unset, readHelpDocument. A recording of the visit keeps
  // what it gave, and its replay gives that back.
  std::function<std::optional<std::string>()> readHelp = {};
};

// reelix.doc of the current folder: its bytes, or nothing (errno says why).
std::optional<std::string> readHelpDocument();

struct PagerIo {
  Display& display;
  KeySource& keys;
  Clock& clock;
  PagerCallbacks callbacks;
};

// The line below a full page while the pager waits.
inline constexpr std::string_view kMorePrompt = "-- More --";

// Shows a document on the screen a page at a time: 24 rows of it, then
// kMorePrompt on the row below until Space or Enter (the next page) or q, Q,
// Escape or Ctrl-C (stop); other keys are ignored. The document ends at its
// last byte or at a Ctrl-Z. Every page is presented, with the cursor where the
// text goes on. Returns false when the player stopped it.
bool pageDocument(std::string_view cp437, TextScreen& screen, PagerIo io);

// The command lines the game hands to its command interpreter.
enum class StandIn { Smile, EraseSmile, Cls, TypeHelp, Echo, Other };
struct StandInCommand {
  StandIn kind = StandIn::Other;
  std::string echoText;  // what Echo prints, without its line end
};
StandInCommand parseStandIn(const std::string& commandLine);

// Where the stand-ins show what they do: a host's screen as a command
// interpreter writes on it.
class StandInScreen {
 public:
  virtual ~StandInScreen() = default;
  // Blanks the screen; the cursor goes to the top left corner.
  virtual void clear() = 0;
  // Code-page-437 text from the cursor on, as TextScreen::write takes it.
  virtual void print(std::string_view cp437) = 0;
  // Shows the document a page at a time (pageDocument).
  virtual void page(std::string_view cp437Document) = 0;
  // Shows the file a page at a time with a pager of the host's own (a
  // program); false when the host has none that can start.
  virtual bool pageFile(const char* /*name*/) { return false; }
  // The help document reelix.doc: its bytes, or nothing with errno saying why
  // (readHelpDocument unless the host keeps it elsewhere).
  virtual std::optional<std::string> readHelp();
};

// The command interpreter for a host that has none: "smile" (the batch file
// only sets the prompt's colours, and the stand-ins' are always plain),
// "erase smile.bat" (the batch file is removed), "cls", "type
// reelix.doc|more" (the help document of the current folder, a page at a
// time), "echo ...", and "Bad command or file name" for anything else.
void runStandIn(const std::string& commandLine, StandInScreen& screen);

// What a command shows over the game's picture: its output starts on that
// picture at the game's cursor, or where the command before it left off, and
// stays up until the game shows something new.
class CommandOverlay {
 public:
  // The game's picture, told at every present: false while a command's output
  // is up and this is the picture it covers (the output stays on the screen).
  bool gameShows(const CellScreen& screen, CursorState cursor);
  // A command starts: its output goes on this text screen.
  TextScreen& beginCommand();
  // A command's output is on the screen.
  bool up() const { return text_.has_value(); }
  // The output, while up.
  TextScreen& text() { return *text_; }
  const TextScreen& text() const { return *text_; }

 private:
  CellScreen game_;
  CursorState gameCursor_;
  std::optional<TextScreen> text_;
};

// The command interpreter on a cell screen: the stand-ins (runStandIn), their
// output drawn over the game's picture on the host's display.
class ScreenCommands final : public CommandRunner, public Display, private StandInScreen {
 public:
  ScreenCommands(Display& display, KeySource& keys, Clock& clock, PagerCallbacks callbacks = {});

  // Display
  void present(const CellScreen& screen, CursorState cursor) override;
  void presentRows(const CellScreen& screen, CursorState cursor,
                   std::uint32_t changedRows) override;
  void bell() override { display_.bell(); }
  bool interactive() const override { return display_.interactive(); }
  void offerKeys(const KeyOffer& offer) override { display_.offerKeys(offer); }
  void noteFatal(std::string_view text) override { display_.noteFatal(text); }
  // CommandRunner
  Result run(const std::string& commandLine) override;

 private:
  // StandInScreen
  void clear() override;
  void print(std::string_view text) override;
  void page(std::string_view document) override;
  std::optional<std::string> readHelp() override;
  void show();

  Display& display_;
  KeySource& keys_;
  Clock& clock_;
  PagerCallbacks callbacks_;
  CommandOverlay overlay_;
};

}  // namespace reelix
