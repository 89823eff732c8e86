// SPDX-License-Identifier: GPL-2.0-or-later
// The program's start on Windows: the game in the console it was started in,
// or in a window of its own (--window, or when there is no console). It plays
// in the folder it was started in when that holds a wheel file, and otherwise
// in the player's casino folder under %LOCALAPPDATA%. The game's own command
// interpreter and pager stand in for cmd.exe.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/end_notes.h"
#include "app/note_text.h"
#include "app/play_folder.h"
#include "app/program_run.h"
#include "app/window_icon.h"
#include "commands/pager.h"
#include "console/console.h"
#include "devices/sdl/sdl_devices.h"
#include "devices/speech/sapi_backend.h"
#include "devices/speech/speech_sink.h"
#include "game/game.h"
#include "hosts/wincon/wincon_host.h"
#include "hosts/window/window_host.h"
#include "platform/process.h"
#include "platform/wide_text.h"

namespace {

using namespace reelix;
using platform::utf8;

// An environment variable in UTF-8 (read as the wide string Windows keeps),
// or nothing.
std::optional<std::string> environment(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  if (value == nullptr) return std::nullopt;
  return utf8(value);
}

std::string usage(const std::string& samples) {
  return "Usage: reelix [--window | --help | --version]\n"
         "\n"
         "A slot-machine game of the PC text console. Choose a nickel, dime, quarter or\n"
         "silver-dollar machine at the door, say how much money you brought (one coin\n"
         "to $500) and play coin after coin: insert a coin, pull the arm, watch the\n"
         "three reels stop. Escape at the coin prompt cashes out.\n"
         "\n"
         "The game reads the wheel file sltwheel.dat and the help document reelix.doc\n"
         "from the current folder when it holds sltwheel.dat, and otherwise from its\n"
         "casino folder, %LOCALAPPDATA%\\Reelix, made on first use with copies of the\n"
         "samples in " +
         samples +
         ".\n"
         "\n" +
         doorAndSettingsUsage() +
         "\n"
         "  --window   play in a window of its own (also when started without a console)\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "Arguments other than --help, --version and --window are ignored.\n";
}

PlayFolder enterFolder(const std::string& samples) {
  const std::optional<std::string> local = environment(L"LOCALAPPDATA");
  return enterPlayFolder(local ? local->c_str() : nullptr, nullptr, sampleFolders(samples));
}

// The settings are plain ASCII names and values: the C library's view of the
// environment reads them.
const char* setting(const char* name) {
  return std::getenv(name);
}

int playInConsole(std::unique_ptr<WinConsoleHost> console,
                  std::unique_ptr<speech::SpeechSink> speechSink, const std::string& samples) {
  const PlayFolder folder = enterFolder(samples);
  SdlDevices devices = openSdlDevices(*console);
  devices.loadSoon();
  speech::SpeechSink& sink = *speechSink;
  ScreenCommands commands(*console, *console, *console, speech::spokenPages(sink));
  Host host{commands, *console, *console, *devices.speaker, *devices.joystick, commands, sink};
  EndNotes notes;
  int status = play(host, notes.error);
  console->restore();
  notes.fatal = console->fatalNote();
  notes.settings = settingNotes(setting);
  printNotes(std::move(notes), speechSink, devices, folder, samples);
  return status;
}

int playInWindow(std::unique_ptr<speech::SpeechSink> speechSink, const std::string& samples) {
  const PlayFolder folder = enterFolder(samples);
  WindowOptions options;
  options.iconSize = 64;
  options.icon = cabinetIcon(options.iconSize);
  EndNotes notes;
  notes.settings = settingNotes(setting);
  std::unique_ptr<WindowHost> window = WindowHost::open(options, notes.error);
  if (!window) {
    printEndNotes(notes, folder, samples);
    return 1;
  }
  SdlDevices devices = openSdlDevices(*window);
  devices.loadSoon();
  window->setBellSpeaker(devices.speaker.get());
  window->setDeviceEvents(devices.takeDeviceEvents);
  speech::SpeechSink& sink = *speechSink;
  ScreenCommands commands(*window, *window, *window, speech::spokenPages(sink));
  Host host{commands, *window, *window, *devices.speaker, *devices.joystick, commands, sink};
  int status = play(host, notes.error);
  window->close();
  notes.fatal = window->fatalNote();
  printNotes(std::move(notes), speechSink, devices, folder, samples);
  return status;
}

bool windowAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--window") == 0) return true;
  return false;
}

// A console made for this start alone (from the Start menu or Explorer)
// shows nothing when the game plays in its window: it is let go.
void letGoOfOwnConsole() {
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
}

}  // namespace

int main(int argc, char** argv) {
  // The samples stand beside the program, as the installer and the zip put them.
  const std::string samples = pathText(platform::programPath().parent_path());
  switch (readCommandLine(argc, argv)) {
    case CommandLineRequest::Help:
      return answer(usage(samples));
    case CommandLineRequest::Version:
      return answer(versionText(REELIX_VERSION));
    case CommandLineRequest::Play:
      break;
  }
  const std::optional<std::string> speechChoice = environment(L"REELIX_SPEECH");
  const std::optional<std::string> rate = environment(L"REELIX_SPEECH_RATE");
  const std::optional<std::string> text = environment(L"REELIX_SPEECH_TEXT");
  speech::SpeechSettings speechSettings;
  speechSettings.speech = speechChoice ? speechChoice->c_str() : nullptr;
  speechSettings.rate = rate ? rate->c_str() : nullptr;
  speechSettings.text = text ? text->c_str() : nullptr;
  speechSettings.systemVoice = &speech::openSapiVoice;
  speechSettings.fallback.clear();
  std::unique_ptr<speech::SpeechSink> speechSink = speech::makeSpeechSink(speechSettings);
  if (std::string note = speechSink->note(); !note.empty()) printNote(note);

  if (windowAsked(argc, argv)) {
    letGoOfOwnConsole();
    return playInWindow(std::move(speechSink), samples);
  }
  std::string error;
  std::unique_ptr<WinConsoleHost> console = WinConsoleHost::open(error);
  if (!console) return playInWindow(std::move(speechSink), samples);
  return playInConsole(std::move(console), std::move(speechSink), samples);
}
