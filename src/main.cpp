// SPDX-License-Identifier: GPL-2.0-or-later
// The program on a real terminal.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "command_line/command_line.h"
#include "console/console.h"
#include "console/sdl/sdl_devices.h"
#include "console/speech/speech_sink.h"
#include "console/terminal/terminal_commands.h"
#include "console/terminal/terminal_host.h"
#include "game/game.h"

namespace {

// The usage or the version on standard output; status 1 when it cannot be written.
int answer(const std::string& text) {
  std::fputs(text.c_str(), stdout);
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
    std::fprintf(stderr, "reelix: %s\n", error.c_str());
    return 1;
  }
  TerminalCommands commands(*terminal);
  SdlDevices devices = openSdlDevices(*terminal);
  std::unique_ptr<speech::SpeechSink> speechSink =
      speech::makeSpeechSink(std::getenv("REELIX_SPEECH"), std::getenv("REELIX_SPEECH_RATE"));
  // After the terminal is restored: what went wrong with speech, if anything.
  auto speechNote = [&] {
    std::string note = speechSink->note();
    speechSink.reset();
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    if (std::string n = devices.notes(); !n.empty()) std::fprintf(stderr, "%s\n", n.c_str());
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
  if (terminal->fatalNote().find("sltwheel.dat") != std::string::npos)
    std::fprintf(stderr,
                 "reelix: the game reads sltwheel.dat from the current directory; the sample "
                 "files are in %s (cp %s/* .)\n",
                 samples.c_str(), samples.c_str());
  speechNote();
  return status;
}
