// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/program_run.h"

#include <cstdio>
#include <exception>

#include "app/note_text.h"
#include "console/console.h"
#include "game/game.h"

namespace reelix {

int answer(const std::string& text) {
  std::string shown = printableLines(text);
  std::fputs(shown.c_str(), stdout);
  // fputs() may only fill the buffer, so a full disk can show up first at the flush. ferror() also
  // catches a failure from an earlier write.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("reelix: cannot write to standard output\n", stderr);
    return 1;
  }
  return 0;
}

int play(Host host, std::string& error) {
  try {
    Console console(host);
    return console.run(runProgram);
  } catch (const ProgramEnd& end) {
    // An end the game asked for is no error: the text in error stays as the caller left it.
    return end.status;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "stopped by an unexpected error";
  }
  return 255;
}

// The sink must not be null on entry, and the caller's pointer is null afterwards. The notes are a
// copy, so the caller's own stay unchanged.
void printNotes(EndNotes notes, std::unique_ptr<speech::SpeechSink>& speechSink,
                const SdlDevices& devices, const PlayFolder& folder, const std::string& samples) {
  notes.speech = speechSink->note();
  speechSink.reset();
  notes.devices = devices.notes();
  printEndNotes(notes, folder, samples);
}

}  // namespace reelix
