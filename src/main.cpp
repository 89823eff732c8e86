// SPDX-License-Identifier: GPL-2.0-or-later
// The program on a real terminal.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "command_line/command_line.h"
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

// The usage or the version on standard output, line by line made harmless as
// the notes are; status 1 when it cannot be written.
int answer(const std::string& text) {
  std::string shown;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    shown += reelix::printableNote(std::string_view(text).substr(from, end - from));
    if (end < text.size()) shown += '\n';
    from = end + 1;
  }
  std::fputs(shown.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("reelix: cannot write to standard output\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace reelix;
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
  if (terminal->fatalNote().find("sltwheel.dat") != std::string::npos)
    note(
        "reelix: the game reads sltwheel.dat from the current directory; the sample files are in " +
        samples + " (cp " + samples + "/* .)");
  speechNote();
  return status;
}
