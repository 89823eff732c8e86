// SPDX-License-Identifier: GPL-2.0-or-later
// The program on a real terminal, or in a window of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/casino_folder.h"
#include "app/command_line.h"
#include "app/fatal_advice.h"
#include "app/note_text.h"
#include "commands/pager.h"
#include "console/console.h"
#include "devices/sdl/sdl_devices.h"
#include "devices/speech/speech_sink.h"
#include "game/game.h"
#include "hosts/terminal/terminal_commands.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/window_host.h"

namespace {

using namespace reelix;

// One line on standard error, with whatever came from outside made harmless.
void note(const std::string& text) {
  std::fputs((printableNote(text) + "\n").c_str(), stderr);
}

// Text of several lines made harmless line by line, as the notes are.
std::string printableLines(const std::string& text) {
  std::string shown;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    shown += printableNote(std::string_view(text).substr(from, end - from));
    if (end < text.size()) shown += '\n';
    from = end + 1;
  }
  return shown;
}

// The usage or the version on standard output; status 1 when it cannot be written.
int answer(const std::string& text) {
  std::string shown = printableLines(text);
  std::fputs(shown.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("reelix: cannot write to standard output\n", stderr);
    return 1;
  }
  return 0;
}

enum class HostChoice { Terminal, Window };

// --window asks for a window. Without it the game plays on the terminal, or,
// when there is none (started from a desktop menu), in a window if there is a
// display to open one on.
HostChoice chooseHost(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--window") == 0) return HostChoice::Window;
  return HostChoice::Terminal;
}

bool displayAtHand() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return true;
  }
  return false;
}

// Runs the game; the status it ends with, or 255 after an unexpected error
// (whose text is left in `error`).
int play(Host host, std::string& error) {
  try {
    Console console(host);
    return console.run(runProgram);
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "stopped by an unexpected error";
  }
  return 255;
}

void printNotes(std::unique_ptr<speech::SpeechSink>& speechSink, const SdlDevices& devices) {
  std::string text = speechSink->note();
  speechSink.reset();
  if (!text.empty()) note(text);
  if (std::string n = devices.notes(); !n.empty()) note(n);
}

// A fatal failure's note, and what helps to put it right. The sample files
// are looked for where they are installed, then where an installation moved
// elsewhere (or unpacked) keeps them beside the program, then in a build tree.
void printFatalNote(const std::string& fatal, const std::string& samples) {
  if (fatal.empty()) return;
  note(fatal);
  std::vector<std::string> folders{samples};
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    folders.push_back((self.parent_path().parent_path() / "share/games/reelix").string());
    folders.push_back(self.parent_path().string());
  }
  std::fputs(printableLines(fatalAdvice(fatal, folders)).c_str(), stderr);
}

int playOnTerminal(std::unique_ptr<TerminalHost> terminal,
                   std::unique_ptr<speech::SpeechSink> speechSink, const std::string& samples) {
  SdlDevices devices = openSdlDevices(*terminal);
  // A terminal pager cannot tell which page it shows: with speech on, the
  // game pages the help document itself, so that each page is heard as it is
  // shown. A command interpreter of the player's (COMSPEC) is left to do its own.
  TerminalCommands terminalCommands(*terminal);
  std::optional<ScreenCommands> ownCommands;
  const char* comspec = std::getenv("COMSPEC");
  if (speechSink->speaks() && (comspec == nullptr || *comspec == '\0'))
    ownCommands.emplace(*terminal, *terminal, *terminal, speech::spokenPages(*speechSink));
  Display& display = ownCommands ? static_cast<Display&>(*ownCommands) : *terminal;
  CommandRunner& commands =
      ownCommands ? static_cast<CommandRunner&>(*ownCommands) : terminalCommands;
  Host host{display,           *terminal, *terminal,  *devices.speaker,
            *devices.joystick, commands,  *speechSink};
  std::string error;
  int status = play(host, error);
  terminal->restore();
  if (!error.empty()) {
    note("reelix: " + error);
    printNotes(speechSink, devices);
    return status;
  }
  printFatalNote(terminal->fatalNote(), samples);
  printNotes(speechSink, devices);
  return status;
}

// Where the sample files are: beside the program (a build tree), then where
// they are installed.
std::vector<std::filesystem::path> sampleFolders(const std::string& installed) {
  std::vector<std::filesystem::path> folders;
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) folders.push_back(self.parent_path());
  folders.emplace_back(installed);
  return folders;
}

// A window plays in the current folder when it holds a wheel file, and
// otherwise (as when started from a menu) in the player's casino folder.
void enterCasinoFolder(const std::string& samples) {
  std::error_code ec;
  if (std::filesystem::exists("sltwheel.dat", ec)) return;
  std::filesystem::path folder = casinoFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (folder.empty()) return;
  std::string error;
  if (!makeCasinoFolder(folder, sampleFolders(samples), error)) {
    note("reelix: " + error);
    return;
  }
  if (::chdir(folder.c_str()) != 0)
    note("reelix: cannot enter " + folder.string() + ": " + std::strerror(errno));
}

int playInWindow(std::unique_ptr<speech::SpeechSink> speechSink, const std::string& samples) {
  std::string error;
  enterCasinoFolder(samples);
  WindowOptions options;
#ifdef REELIX_TEST_SEAMS
  // The cells of every picture, for the tests and benchmarks to compare the
  // window with (a build with the tests only).
  if (const char* cells = std::getenv("REELIX_WINDOW_CELLS")) options.cellsFile = cells;
#endif
  std::unique_ptr<WindowHost> window = WindowHost::open(options, error);
  if (!window) {
    note("reelix: " + error);
    return 1;
  }
  SdlDevices devices = openSdlDevices(*window);
  window->setBellSpeaker(devices.speaker.get());
  window->setDeviceEvents(devices.takeDeviceEvents);
  // The help document's pages are spoken as they are shown.
  speech::SpeechSink& sink = *speechSink;
  ScreenCommands commands(*window, *window, *window, speech::spokenPages(sink));
  Host host{commands, *window, *window, *devices.speaker, *devices.joystick, commands, sink};
  int status = play(host, error);
  window->close();
  if (window->displayLost())
    note("reelix: the window lost the connection to its display; the game ended as on a hang-up");
  if (!error.empty()) note("reelix: " + error);
  printFatalNote(window->fatalNote(), samples);
  printNotes(speechSink, devices);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Older installations kept the samples outside the games folder.
  const std::string samples = sampleFolder({REELIX_DATA_DIR, REELIX_OLD_DATA_DIR});
  switch (readCommandLine(argc, argv)) {
    case CommandLineRequest::Help:
      return answer(usageText(samples));
    case CommandLineRequest::Version:
      return answer(versionText(REELIX_VERSION));
    case CommandLineRequest::Play:
      break;
  }
  // Speech first: a facility that cannot be had, or the one chosen for the
  // player, is said before the game takes the terminal (and again at the end).
  speech::SpeechSettings speechSettings;
  speechSettings.speech = std::getenv("REELIX_SPEECH");
  speechSettings.rate = std::getenv("REELIX_SPEECH_RATE");
  speechSettings.text = std::getenv("REELIX_SPEECH_TEXT");
  std::unique_ptr<speech::SpeechSink> speechSink = speech::makeSpeechSink(speechSettings);
  if (std::string text = speechSink->note(); !text.empty()) note(text);

  if (chooseHost(argc, argv) == HostChoice::Window)
    return playInWindow(std::move(speechSink), samples);
  std::string error;
  std::unique_ptr<TerminalHost> terminal = TerminalHost::open(error);
  if (!terminal) {
    if (displayAtHand()) return playInWindow(std::move(speechSink), samples);
    note("reelix: " + error);
    return 1;
  }
  return playOnTerminal(std::move(terminal), std::move(speechSink), samples);
}
