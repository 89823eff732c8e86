// The program on a real terminal.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/sdl/sdl_devices.h"
#include "console/speech/speech_sink.h"
#include "console/terminal/terminal_commands.h"
#include "console/terminal/terminal_host.h"
#include "game/game.h"

int main() {
  using namespace reelix;
  // Speech first: a facility that cannot be had, or the one chosen for the
  // player, is said before the game takes the terminal (and again at the end).
  speech::SpeechSettings speechSettings;
  speechSettings.speech = std::getenv("REELIX_SPEECH");
  speechSettings.rate = std::getenv("REELIX_SPEECH_RATE");
  speechSettings.text = std::getenv("REELIX_SPEECH_TEXT");
  std::unique_ptr<speech::SpeechSink> speechSink = speech::makeSpeechSink(speechSettings);
  if (std::string note = speechSink->note(); !note.empty())
    std::fprintf(stderr, "%s\n", note.c_str());

  std::string error;
  std::unique_ptr<TerminalHost> terminal = TerminalHost::open(error);
  if (!terminal) {
    std::fprintf(stderr, "reelix: %s\n", error.c_str());
    return 1;
  }
  TerminalCommands commands(*terminal);
  SdlDevices devices = openSdlDevices(*terminal);
  // After the terminal is restored: what went wrong with speech, if anything.
  auto speechNote = [&] {
    std::string note = speechSink->note();
    speechSink.reset();
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    if (!devices.notes.empty()) std::fprintf(stderr, "%s\n", devices.notes.c_str());
  };
  Host host{*terminal,         *terminal, *terminal,  *devices.speaker,
            *devices.joystick, commands,  *speechSink};
  int status = 255;
  try {
    Console console(host);
    status = runProgram(console);
  } catch (const std::exception& e) {
    terminal->restore();
    std::fprintf(stderr, "reelix: %s\n", e.what());
    speechNote();
    return 255;
  } catch (...) {
    terminal->restore();
    std::fputs("reelix: stopped by an unexpected error\n", stderr);
    speechNote();
    return 255;
  }
  terminal->restore();
  if (!terminal->fatalNote().empty()) std::fprintf(stderr, "%s\n", terminal->fatalNote().c_str());
#ifdef REELIX_DATA_DIR
  if (terminal->fatalNote().find("sltwheel.dat") != std::string::npos)
    std::fputs(
        "reelix: the game reads sltwheel.dat from the current directory; the sample files "
        "are in " REELIX_DATA_DIR " (cp " REELIX_DATA_DIR "/* .)\n",
        stderr);
#endif
  speechNote();
  return status;
}
