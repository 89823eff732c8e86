/*
 * Turns shown screens into timed output lines for a sink. Each show first writes the blink flips
 * due since the last one, then the new frame; finish writes the flips left at the end. Times must
 * not run backwards between calls.
 */
#include "hosts/terminal/cast_writer.h"

#include <cstdio>

namespace reelix {

namespace {

bool blinkOnAt(std::int64_t ns) {
  return (ns / FrameWriter::kBlinkPhaseNs) % 2 == 0;
}

}  // namespace

std::string jsonString(std::string_view bytes) {
  std::string s = "\"";
  for (char c : bytes) {
    // As a signed char, a UTF-8 byte from 0x80 up would be negative and wrongly pass the test for
    // control characters.
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (b < 0x20 || b == 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", b);
      s += esc;
    } else {
      s += c;
    }
  }
  return s + "\"";
}

TerminalCaps CastWriter::caps() {
  TerminalCaps caps;
  caps.colours = 16;
  caps.utf8 = true;
  caps.blink = BlinkMode::Software;
  caps.lineFeedDown = false;
  caps.eraseChars = true;
  return caps;
}

CastWriter::CastWriter(LineSink sink) : sink_(std::move(sink)), writer_(caps()) {
  sink_("{\"version\": 2, \"width\": " + std::to_string(CellScreen::kCols) + ", \"height\": " +
        std::to_string(CellScreen::kRows) + ", \"env\": {\"TERM\": \"xterm-256color\"}}");
}

void CastWriter::emit(const std::string& bytes, std::int64_t ns) {
  // A frame that changes nothing leaves no line.
  if (bytes.empty()) return;
  char time[32];
  std::snprintf(time, sizeof time, "%.6f", static_cast<double>(ns) / 1e9);
  sink_(std::string("[") + time + ", \"o\", " + jsonString(bytes) + "]");
}

void CastWriter::blinkUntil(std::int64_t ns) {
  if (!shown_ || !writer_.blinksInSoftware(screen_)) return;
  // Starts at the first phase boundary after lastNs_ and stops short of ns, whose frame the caller
  // draws. From phase 0.5 to 3, flips go out at 1 and 2.
  for (std::int64_t flip = (lastNs_ / FrameWriter::kBlinkPhaseNs + 1) * FrameWriter::kBlinkPhaseNs;
       flip < ns; flip += FrameWriter::kBlinkPhaseNs)
    emit(writer_.frame(screen_, cursor_, blinkOnAt(flip)), flip);
}

void CastWriter::show(const CellScreen& screen, CursorState cursor, std::int64_t ns) {
  // Must come before screen_ is replaced, as these flips belong to the old screen.
  blinkUntil(ns);
  screen_ = screen;
  cursor_ = cursor;
  shown_ = true;
  lastNs_ = ns;
  emit(writer_.frame(screen_, cursor_, blinkOnAt(ns)), ns);
}

void CastWriter::finish(std::int64_t ns) {
  blinkUntil(ns);
  lastNs_ = ns;
}

}  // namespace reelix
