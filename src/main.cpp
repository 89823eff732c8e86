// The program on a real terminal.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/note_text.h"
#include "console/sdl/sdl_devices.h"
#include "console/speech/speech_sink.h"
#include "console/terminal/terminal_commands.h"
#include "console/terminal/terminal_host.h"
#include "game/game.h"

namespace {

// One line on standard error, with whatever came from outside made harmless.
void note(const std::string& text) {
  std::fputs((reelix::printableNote(text) + "\n").c_str(), stderr);
}

}  // namespace

int main() {
  using namespace reelix;
  std::string error;
  std::unique_ptr<TerminalHost> terminal = TerminalHost::open(error);
  if (!terminal) {
    note("reelix: " + error);
    return 1;
  }
  TerminalCommands commands(*terminal);
  SdlDevices devices = openSdlDevices(*terminal);
  std::unique_ptr<speech::SpeechSink> speechSink =
      speech::makeSpeechSink(std::getenv("REELIX_SPEECH"), std::getenv("REELIX_SPEECH_RATE"));
  // After the terminal is restored: what went wrong with speech, if anything.
  auto speechNote = [&] {
    std::string text = speechSink->note();
    speechSink.reset();
    if (!text.empty()) note(text);
    if (!devices.notes.empty()) note(devices.notes);
  };
  Host host{*terminal,         *terminal, *terminal,  *devices.speaker,
            *devices.joystick, commands,  *speechSink};
  int status = 255;
  try {
    Console console(host);
    status = runProgram(console);
  } catch (const std::exception& e) {
    terminal->restore();
    note(std::string("reelix: ") + e.what());
    speechNote();
    return 255;
  } catch (...) {
    terminal->restore();
    std::fputs("reelix: stopped by an unexpected error\n", stderr);
    speechNote();
    return 255;
  }
  terminal->restore();
  if (!terminal->fatalNote().empty()) note(terminal->fatalNote());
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
