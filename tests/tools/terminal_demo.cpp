// A small program on the terminal host: draws every glyph of the code page,
// the sixteen foregrounds on the eight backgrounds, blinking cells and the
// block and box glyphs the cabinet uses, then shows each key as the PC gives
// it. Keys: q quits, e runs the "echo" command line, f fails as a service
// failure would.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "console/console.h"
#include "hosts/terminal/terminal_commands.h"
#include "hosts/terminal/terminal_host.h"
#include "platform/null_devices.h"

namespace {

using namespace reelix;

void at(Console& c, int row, int col, std::string_view text, int fg = 7, int bg = 0) {
  c.setColour(fg, bg);
  c.moveCursor(row, col);
  c.printText(kScreen, text, false);
}

void drawAll(Console& c) {
  c.setColour(7, 0);
  c.clearScreen();
  at(c, 1, 1, "Reelix terminal demo", 15);
  // Every code, 32 to a row.
  for (int r = 0; r < 8; ++r) {
    std::string row;
    for (int i = 0; i < 32; ++i) row += static_cast<char>(r * 32 + i);
    at(c, 3 + r, 1, row, 7);
  }
  // Foregrounds 0-15 on each background.
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      char label[3] = {static_cast<char>('A' + fg), static_cast<char>('0' + bg), 0};
      at(c, 12 + bg, 1 + fg * 3, label, fg, bg);
    }
  }
  // Blinking foregrounds the game uses.
  at(c, 12, 50, "BLINK25", 25, 0);
  at(c, 13, 50, "BLINK28", 28, 0);
  at(c, 14, 50, "BLINK31", 31, 4);
  // The cabinet's glyphs.
  const std::string cabinet = "\xb0\xb1\xb2\xba\xc4\xcd\xdb\xdc\xdd\xde\xdf";
  at(c, 16, 50, cabinet, 9, 0);
  at(c, 17, 50, cabinet, 2, 4);
  at(c, 22, 1, "Press q to quit", 7);
}

std::string describe(const std::string& key) {
  std::string out;
  for (char ch : key) {
    if (!out.empty()) out += ' ';
    out += std::to_string(static_cast<unsigned char>(ch));
  }
  return out;
}

int run(Console& c) {
  drawAll(c);
  for (;;) {
    std::string key;
    while ((key = c.pollKey()).empty()) {
    }
    if (key == "q") return 0;
    if (key == "e") {
      c.moveCursor(23, 1);
      c.runCommand("echo  press any key to continue");
      continue;
    }
    if (key == "f") c.fail(Failure::FileNotFound, "the demo");
    at(c, 20, 1, "Last key:                ", 7);
    at(c, 20, 11, describe(key), 14);
  }
}

}  // namespace

int main() {
  std::string error;
  std::unique_ptr<TerminalHost> terminal = TerminalHost::open(error);
  if (!terminal) {
    std::fprintf(stderr, "terminal_demo: %s\n", error.c_str());
    return 1;
  }
  TerminalCommands commands(*terminal);
  SilentSpeaker speaker;
  NoJoystick joystick;
  NoConsoleText text;
  Host host{*terminal, *terminal, *terminal, speaker, joystick, commands, text};
  int status = 0;
  {
    Console console(host);
    try {
      status = run(console);
    } catch (const FatalError& e) {
      status = console.reportFatal(e);
    }
  }
  terminal->restore();
  if (!terminal->fatalNote().empty()) std::fprintf(stderr, "%s\n", terminal->fatalNote().c_str());
  return status;
}
