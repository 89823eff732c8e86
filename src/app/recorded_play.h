// SPDX-License-Identifier: GPL-2.0-or-later
// A visit played while it is recorded, and a recording played back, on any
// host: both with the game's own command interpreter and pager, which take
// their keys and their time from the recording's side of the seam, so that the
// help document's pages replay as they were turned.
#pragma once

#include <functional>
#include <string>

#include "commands/pager.h"
#include "console/host.h"
#include "recording/recorder.h"
#include "recording/replayer.h"

namespace reelix {

// Plays the game on the host and records it line by line to the sink; the
// exit status, or 255 after an unexpected error (its text left in `error`).
int playRecorded(Host host, recording::Recorder::LineSink sink, PagerCallbacks callbacks,
                 std::string& error);

struct PlayBack {
  // The replay came to the recording's end, or to where it was cut off.
  bool whole = false;
  // The player stopped it.
  bool stopped = false;
  // The game's exit status in the replay, when it ended there.
  int status = 0;
  // One line: how the replay ended, or where it differs from the recording.
  std::string message;
  // The game's clock when it ended.
  std::int64_t endNs = 0;
};

// Replays the recording on the output; `started` is told of the replay before
// the game starts (to read its clock).
PlayBack playBack(const recording::Recording& recording, recording::ReplayOutput output,
                  PagerCallbacks callbacks,
                  const std::function<void(const recording::Replayer&)>& started = {});

}  // namespace reelix
