// SPDX-License-Identifier: GPL-2.0-or-later
// What both native programs (the POSIX one and the Windows one) do alike:
// answer a request on standard output, run the game on a host, and print the
// notes once it has ended.
#pragma once

#include <memory>
#include <string>

#include "app/end_notes.h"
#include "app/play_folder.h"
#include "console/host.h"
#include "devices/sdl/sdl_devices.h"
#include "devices/speech/speech_sink.h"

namespace reelix {

// The text on standard output, in lines the terminal shows as they are; 1
// when standard output cannot be written.
int answer(const std::string& text);

// Runs the game; the status it ends with, or 255 after an unexpected error
// (whose text is left in `error`).
int play(Host host, std::string& error);

// Once the game has ended: the speech sink is ended first, so that its note
// tells all that happened.
void printNotes(EndNotes notes, std::unique_ptr<speech::SpeechSink>& speechSink,
                const SdlDevices& devices, const PlayFolder& folder, const std::string& samples);

}  // namespace reelix
