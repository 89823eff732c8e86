// The recording of a visit: what the hosts gave the game, event by event, as text.
// A recording holds every answer the game's host gave it that could have been
// otherwise (the keys and when the game took them, the time of day, the stick's
// readings and buttons, the files read and the commands' outcomes), each with
// the time on the game's own clock at which the game took it, and a digest of
// the screen the player saw then. doc/recording.md describes the format.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/cell_screen.h"
#include "console/failure.h"
#include "console/file_table.h"
#include "console/host.h"

namespace reelix::recording {

// The version this program writes, and the newest it reads.
inline constexpr int kVersion = 1;

// A digest of what the screen shows: every cell and the cursor.
std::uint64_t screenDigest(const CellScreen& screen, CursorState cursor);

struct Event {
  enum class Kind {
    Start,    // the visit begins: the time of day, and whether the console is interactive
    Clock,    // the host's time of day moved against the game's clock: it reads `tod` now
    Wake,     // a wait for the player ended now, with no key taken
    Key,      // the n-th key poll at this time took `bytes`
    Stick,    // the n-th stick reading at this time, and those after it, read `stick`
    Buttons,  // the n-th look at the buttons at this time, and those after it, saw these
    Open,     // the game opened the file `name` (for input or output): `failure` or none
    Read,     // one read of the input file `name` gave `bytes` (none: its end), or nothing yet
    Help,     // the help document the pager showed: `bytes`, or missing or refused
    Command,  // the game ran the command line `bytes`
    Refused,  // the command interpreter could not start the command before it
    End,      // the game ended with `status`
  };
  Kind kind = Kind::Start;
  // Nanoseconds on the game's clock since the visit began.
  std::int64_t time = 0;
  // The line of the recording it stands on (1 is the version line).
  int line = 0;
  int n = 1;
  std::string bytes;
  std::string name;
  std::uint64_t digest = 0;
  // Start and Clock: nanoseconds since midnight. Start: the console is interactive.
  std::int64_t tod = 0;
  bool interactive = true;
  // Stick: the reading (none: no answer), and more positions waiting.
  std::optional<int> stick;
  bool more = false;
  // Buttons: pressed since the last look, and held.
  Joystick::Buttons buttons;
  // Open: the mode and the failure, if any.
  FileMode mode = FileMode::Input;
  std::optional<Failure> failure;
  // Read: nothing yet (a pipe). Help: the document could not be read (missing
  // tells which way).
  bool nothingYet = false;
  bool unreadable = false;
  bool missing = false;
  // Refused: what the interpreter said.
  CommandRunner::Result result = CommandRunner::Result::Ran;
  int status = 0;
};

// One event as a line of the recording, without its line end.
std::string formatEvent(const Event& event);
// The first line of a recording this program writes.
std::string versionLine();

// A recording that cannot be replayed, with the reason (naming the line).
struct RecordingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Recording {
  int version = kVersion;
  std::vector<Event> events;  // the first is Start
  // The last line had no line end (the visit was cut off while it was being
  // written): it is left out.
  bool cutOff = false;
  // The recording ends with the game's end.
  bool complete() const { return !events.empty() && events.back().kind == Event::Kind::End; }
};

// Reads a recording. A malformed line is refused with its number, a
// recording of a later version with both versions.
Recording readRecording(std::string_view text);

// A file's name as a recording holds it: relative to the current folder when
// it lies in it (the game names the wheel file by its full path), so that a
// recording says nothing of the folders it was made in and replays in others.
std::string nameInFolder(const std::string& name);

// Seconds on the game's clock, as the recording writes them ("12.000000000").
std::string secondsText(std::int64_t ns);
// The PC timer's tick of the game's clock: ticks since the visit began.
std::int64_t tickOf(std::int64_t ns);

}  // namespace reelix::recording
