// A terminal recording in the asciicast v2 format, from the frame writer.
// Each screen the game shows becomes the bytes our frame writer would send a
// terminal, at the time the game showed it, and the blinking cells flip at the
// software blink's pace in between. The bytes need no output processing of the
// player's terminal: the cursor never moves down by a bare line feed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/cell_screen.h"
#include "console/host.h"
#include "hosts/terminal/frame_writer.h"

namespace reelix {

class CastWriter {
 public:
  // Each line of the file, without its line end (the header first).
  using LineSink = std::function<void(const std::string&)>;
  explicit CastWriter(LineSink sink);

  // The screen shown from `ns` on (nanoseconds since the visit began).
  void show(const CellScreen& screen, CursorState cursor, std::int64_t ns);
  // The visit ends at `ns`: the blinking up to then.
  void finish(std::int64_t ns);

  // The terminal the cast is drawn for.
  static TerminalCaps caps();

 private:
  void blinkUntil(std::int64_t ns);
  void emit(const std::string& bytes, std::int64_t ns);

  LineSink sink_;
  FrameWriter writer_;
  CellScreen screen_;
  CursorState cursor_;
  bool shown_ = false;
  std::int64_t lastNs_ = 0;
};

// A text as a JSON string, quotes included (the frame's bytes are UTF-8).
std::string jsonString(std::string_view bytes);

}  // namespace reelix
