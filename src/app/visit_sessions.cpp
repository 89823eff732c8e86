// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/visit_sessions.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/note_text.h"
#include "app/recorded_play.h"
#include "hosts/headless/headless_host.h"
#include "hosts/terminal/cast_writer.h"

namespace reelix {

namespace {

// Reads the whole file before parsing it. A file that cannot be opened and one that cannot be
// parsed both give nullopt, with the file's name in front of the reason.
std::optional<recording::Recording> readFile(const std::string& name, std::string& error) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    error = name + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    return recording::readRecording(text);
  } catch (const recording::RecordingError& e) {
    error = name + ": " + e.what();
    return std::nullopt;
  }
}

// The exit status of a replay: the game's own when it came to the end, 0 when
// the player stopped it, 1 when it differs from the recording.
int statusOf(const PlayBack& b) {
  // A stop is looked at first, since whole is false then too and would give 1. A game that ended
  // with 3 gives 3, and a recording cut off before the game's end gives 0.
  if (b.stopped) return 0;
  return b.whole ? b.status : 1;
}

// Passes the screens on and draws each into the cast at the replay's time.
class CastDisplay final : public Display {
 public:
  CastDisplay(Display& inner, CastWriter& cast) : inner_(inner), cast_(cast) {}
  // Null at first, because the display has to exist before playBack() makes the replayer.
  // castVisit() fills it in through the started callback, and screens shown before that are drawn
  // at time 0.
  const recording::Replayer* replayer = nullptr;
  void present(const CellScreen& screen, CursorState cursor) override {
    inner_.present(screen, cursor);
    cast_.show(screen, cursor, replayer != nullptr ? replayer->now() : 0);
  }
  void bell() override { inner_.bell(); }
  bool interactive() const override { return false; }

 private:
  Display& inner_;
  CastWriter& cast_;
};

}  // namespace

std::unique_ptr<Session> Session::open(const VisitOptions& options, std::string& error) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<Session> s(new Session);
  if (!options.replay.empty()) {
    s->name_ = options.replay;
    s->replay_ = readFile(options.replay, error);
    if (!s->replay_) return nullptr;
    return s;
  }
  s->name_ = options.record;
  // An existing file of that name is emptied at once, before the game starts.
  s->out_ = std::fopen(options.record.c_str(), "wb");
  if (s->out_ == nullptr) {
    error = options.record + ": " + std::strerror(errno);
    return nullptr;
  }
  return s;
}

Session::~Session() {
  if (out_ != nullptr) std::fclose(out_);
}

// What becomes of the recording or replay goes to outcome_. The error text is filled only while
// recording, by playRecorded(), so a replay leaves it alone.
int Session::play(Host host, PagerCallbacks pages, std::string& error) {
  if (replay_) {
    const PlayBack b =
        playBack(*replay_, {host.display, host.speaker, host.consoleText, &host.clock, &host.keys},
                 std::move(pages));
    outcome_ = name_ + ": " + b.message;
    return statusOf(b);
  }
  // Each line goes out as soon as it is known: a visit cut off leaves a
  // recording that replays up to there.
  auto sink = [this](const std::string& line) {
    // After the first failed write nothing more is written, so the file has no gap in its middle,
    // and the first reason is the one kept. The game itself plays on.
    if (writeFailed_) return;
    if (std::fputs((line + "\n").c_str(), out_) < 0 || std::fflush(out_) != 0) {
      writeFailed_ = true;
      outcome_ = name_ + ": the recording could not be written (" + std::strerror(errno) + ")";
    }
  };
  const int status = playRecorded(host, sink, std::move(pages), error);
  // Leaves the reason for a failed write in place. The status is the game's own either way, so
  // only outcome_ tells of the failure.
  if (!writeFailed_) outcome_ = "the visit is recorded in " + name_;
  return status;
}

int castVisit(const VisitOptions& options) {
  std::string error;
  std::optional<recording::Recording> rec = readFile(options.replay, error);
  if (!rec) {
    printNote("reelix: " + error);
    return 1;
  }
  // "-" borrows stdout, which is therefore flushed but not closed below. The messages go through
  // printNote() to standard error and do not mix with the cast.
  std::FILE* out = options.cast == "-" ? stdout : std::fopen(options.cast.c_str(), "wb");
  if (out == nullptr) {
    printNote("reelix: " + options.cast + ": " + std::strerror(errno));
    return 1;
  }
  bool failed = false;
  CastWriter cast([&](const std::string& line) {
    // Once a write has failed, the || skips the later ones.
    failed = failed || std::fputs((line + "\n").c_str(), out) < 0;
  });
  HeadlessHost headless;
  CastDisplay display(headless, cast);
  // No clock or keys are handed over, unlike in Session::play(), which passes the host's so that
  // the replay runs before a player.
  const PlayBack b = playBack(*rec, {display, headless, headless}, {},
                              [&](const recording::Replayer& r) { display.replayer = &r; });
  // The cast is finished at the replay's end time even when the replay differs from the recording,
  // so what was shown up to there is kept.
  cast.finish(b.endNs);
  // The flush stands left of the || so that it runs even after a failed write. The same order
  // below makes sure the file is closed.
  failed = (std::fflush(out) != 0) || failed;
  if (out != stdout) failed = (std::fclose(out) != 0) || failed;
  printNote("reelix: " + options.replay + ": " + b.message);
  // A cast that could not be written gives 1, whatever status the replay ended with.
  if (failed) {
    printNote("reelix: " + options.cast + ": the asciicast could not be written");
    return 1;
  }
  return statusOf(b);
}

}  // namespace reelix
