// The game's own commands: the command interpreter and the pager, for hosts that have none.
// The interpreter stands in for the PC's where there is none (a window, a web
// page), and the pager shows the help document there a page at a time.
//
// Everything here works on an 80 x 25 cell screen and reaches the machine only
// through the Display, KeySource and Clock interfaces, so any host can use it:
//
//   ScreenCommands commands(realDisplay, keys, clock, hooks);
//   Host host{commands /* as the Display */, keys, clock, ..., commands, ...};
//
// ScreenCommands stands between the console and the host's display: it passes
// every picture on, remembers the last one, and its commands write on top of it
// as the PC's command interpreter writes on the game's screen. While the game
// shows nothing new after a command, the command's picture stays up.
//
// A terminal host that only needs the pager (its own pager could not start)
// can call pageDocument with a TextScreen of its own.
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

// What the pager and the commands tell the rest of the host.
struct PagerHooks {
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
  PagerHooks hooks;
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

// The command interpreter on a cell screen: "smile" and "erase smile.bat"
// (the batch file is removed), "cls", "type reelix.doc|more" (the help
// document of the current folder through pageDocument), "echo ...", and
// "Bad command or file name" for anything else.
class ScreenCommands final : public CommandRunner, public Display {
 public:
  ScreenCommands(Display& display, KeySource& keys, Clock& clock, PagerHooks hooks = {});

  // Display
  void present(const CellScreen& screen, CursorState cursor) override;
  void bell() override { display_.bell(); }
  bool interactive() const override { return display_.interactive(); }
  void offerKeys(const KeyOffer& offer) override { display_.offerKeys(offer); }
  void noteFatal(std::string_view text) override { display_.noteFatal(text); }
  // CommandRunner
  Result run(const std::string& commandLine) override;

 private:
  void print(std::string_view text);
  void show();

  Display& display_;
  KeySource& keys_;
  Clock& clock_;
  PagerHooks hooks_;
  CellScreen gameScreen_;
  CursorState gameCursor_;
  // The command screen while the game has shown nothing new since.
  std::optional<TextScreen> commandScreen_;
};

}  // namespace reelix
