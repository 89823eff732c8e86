// SPDX-License-Identifier: GPL-2.0-or-later
// The options that record a visit, replay one, or turn one into a terminal
// recording: --record FILE, --replay FILE and --cast FILE (with --replay).
#pragma once

#include <string>

namespace reelix {

struct VisitOptions {
  std::string record;
  std::string replay;
  // With replay: the asciicast to write ("-": standard output) instead of
  // showing the replay.
  std::string cast;
  // Why the command line cannot be followed; empty when it can.
  std::string error;
};

VisitOptions readVisitOptions(int argc, const char* const* argv);

}  // namespace reelix
