// SPDX-License-Identifier: GPL-2.0-or-later
// Playing a visit that is recorded or replayed on the terminal or in the
// window, and turning a recording into an asciicast.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/visit_options.h"
#include "commands/pager.h"
#include "console/host.h"
#include "recording/recording.h"

namespace reelix {

class Session {
 public:
  // Opens the recording to write or reads the one to replay; nothing, with
  // the reason in `error`, when it cannot.
  static std::unique_ptr<Session> open(const VisitOptions& options, std::string& error);
  ~Session();

  bool replays() const { return replay_.has_value(); }
  // Plays the game on the host (recorded or replayed, with the game's own
  // commands, whose pages go to `pages`); the exit status.
  int play(Host host, PagerCallbacks pages, std::string& error);
  // How the replay ended or where it differs, or what went wrong writing the
  // recording; for after the terminal or window has been given back.
  const std::string& outcome() const { return outcome_; }

 private:
  Session() = default;
  std::string name_;
  std::FILE* out_ = nullptr;
  bool writeFailed_ = false;
  std::optional<recording::Recording> replay_;
  std::string outcome_;
};

// Replays the recording of the options on the virtual clock and writes it as
// an asciicast; the exit status (1 when it cannot, or differs).
int castVisit(const VisitOptions& options);

}  // namespace reelix
