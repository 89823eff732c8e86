// SPDX-License-Identifier: GPL-2.0-or-later
// The program's start: main.cpp and web_main.cpp wire the hosts to the game; the rest is theirs.
// This one runs the game on a real terminal, or in a window of its own.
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
#include "app/end_notes.h"
#include "app/note_text.h"
#include "app/play_folder.h"
#include "app/program_run.h"
#include "app/visit_sessions.h"
#include "app/window_icon.h"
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

// The usage or the version on standard output; status 1 when it cannot be written.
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

const char* environment(const char* name) {
  return std::getenv(name);
}

// The folder to play in, entered before the game's first screen.
PlayFolder enterFolder(const std::string& samples) {
  return enterPlayFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), sampleFolders(samples));
}

// The keys, and the first of them starts loading SDL for the sound: the door,
// where the game waits for it, sounds no tone, so its screen holds none of
// SDL's libraries, and the first tone comes screens later.
class FirstKeyLoadsSound final : public KeySource {
 public:
  FirstKeyLoadsSound(KeySource& keys, SdlDevices& devices) : keys_(keys), devices_(devices) {}
  std::optional<std::string> pollKey() override {
    std::optional<std::string> key = keys_.pollKey();
    if (key && !loading_) {
      loading_ = true;
      devices_.loadSoon();
    }
    return key;
  }

 private:
  KeySource& keys_;
  SdlDevices& devices_;
  bool loading_ = false;
};

int playOnTerminal(std::unique_ptr<TerminalHost> terminal,
                   std::unique_ptr<speech::SpeechSink> speechSink, const std::string& samples,
                   Session* session) {
  const PlayFolder folder = enterFolder(samples);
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
  FirstKeyLoadsSound keys(*terminal, devices);
  Host host{display, keys, *terminal, *devices.speaker, *devices.joystick, commands, *speechSink};
  EndNotes notes;
  int status;
  if (session != nullptr) {
    // A recorded or replayed visit has the game's own commands, on the terminal.
    if (session->replays()) devices.loadSoon();
    status = session->play(Host{*terminal, keys, *terminal, *devices.speaker, *devices.joystick,
                                terminalCommands, *speechSink},
                           speech::spokenPages(*speechSink), notes.error);
  } else {
    status = play(host, notes.error);
  }
  terminal->restore();
  if (session != nullptr && !session->outcome().empty()) printNote("reelix: " + session->outcome());
  notes.fatal = terminal->fatalNote();
  notes.settings = settingNotes(environment);
  printNotes(std::move(notes), speechSink, devices, folder, samples);
  return status;
}

int playInWindow(std::unique_ptr<speech::SpeechSink> speechSink, const std::string& samples,
                 Session* session) {
  const PlayFolder folder = enterFolder(samples);
  WindowOptions options;
  // The task bar shows the cabinet.
  options.iconSize = 64;
  options.icon = cabinetIcon(options.iconSize);
  EndNotes notes;
  notes.settings = settingNotes(environment);
  std::unique_ptr<WindowHost> window = WindowHost::open(options, notes.error);
  if (!window) {
    printEndNotes(notes, folder, samples);
    return 1;
  }
  SdlDevices devices = openSdlDevices(*window);
  // The window has loaded SDL already.
  devices.loadSoon();
  window->setBellSpeaker(devices.speaker.get());
  window->setDeviceEvents(devices.takeDeviceEvents);
  // The help document's pages are spoken as they are shown.
  speech::SpeechSink& sink = *speechSink;
  ScreenCommands commands(*window, *window, *window, speech::spokenPages(sink));
  Host host{commands, *window, *window, *devices.speaker, *devices.joystick, commands, sink};
  int status = session != nullptr ? session->play(Host{*window, *window, *window, *devices.speaker,
                                                       *devices.joystick, commands, sink},
                                                  speech::spokenPages(sink), notes.error)
                                  : play(host, notes.error);
  window->close();
  if (session != nullptr && !session->outcome().empty()) printNote("reelix: " + session->outcome());
  notes.fatal = window->fatalNote();
  if (window->displayLost())
    notes.error = "the window lost the connection to its display; the game ended as on a hang-up";
  printNotes(std::move(notes), speechSink, devices, folder, samples);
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
  // A visit recorded or replayed, or a recording made into an asciicast.
  const VisitOptions visitOptions = readVisitOptions(argc, argv);
  if (!visitOptions.error.empty()) {
    printNote("reelix: " + visitOptions.error + " (reelix --help tells more)");
    return 2;
  }
  if (!visitOptions.cast.empty()) return castVisit(visitOptions);
  std::unique_ptr<Session> session;
  if (!visitOptions.record.empty() || !visitOptions.replay.empty()) {
    std::string error;
    session = Session::open(visitOptions, error);
    if (!session) {
      printNote("reelix: " + error);
      return 1;
    }
  }
  // Speech first: a facility that cannot be had, or the one chosen for the
  // player, is said before the game takes the terminal (and again at the end).
  speech::SpeechSettings speechSettings;
  speechSettings.speech = std::getenv("REELIX_SPEECH");
  speechSettings.rate = std::getenv("REELIX_SPEECH_RATE");
  speechSettings.text = std::getenv("REELIX_SPEECH_TEXT");
  std::unique_ptr<speech::SpeechSink> speechSink = speech::makeSpeechSink(speechSettings);
  if (std::string text = speechSink->note(); !text.empty()) printNote(text);

  if (chooseHost(argc, argv) == HostChoice::Window)
    return playInWindow(std::move(speechSink), samples, session.get());
  std::string error;
  std::unique_ptr<TerminalHost> terminal = TerminalHost::open(error);
  if (!terminal) {
    if (displayAtHand()) return playInWindow(std::move(speechSink), samples, session.get());
    printNote("reelix: " + error);
    return 1;
  }
  return playOnTerminal(std::move(terminal), std::move(speechSink), samples, session.get());
}
