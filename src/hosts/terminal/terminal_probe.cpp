// The terminal host's probe at start-up: what the terminal answers about
// synchronized output and about the width of the block glyphs.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "console/cp437.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/terminal_signals.h"

namespace reelix {

using namespace terminal_signals;

namespace {

// Finds a cursor position report (ESC [ row ; col R) in the bytes, takes it
// out and returns its column, or 0 when there is none yet.
int takePositionReport(std::string& got) {
  for (std::size_t p = got.find("\x1b["); p != std::string::npos; p = got.find("\x1b[", p + 1)) {
    std::size_t q = p + 2;
    int row = 0, col = 0;
    bool semicolon = false;
    while (q < got.size() && ((got[q] >= '0' && got[q] <= '9') || got[q] == ';')) {
      if (got[q] == ';') {
        semicolon = true;
      } else if (semicolon) {
        col = std::min(col * 10 + (got[q] - '0'), 10000);
      } else {
        row = std::min(row * 10 + (got[q] - '0'), 10000);
      }
      ++q;
    }
    if (q < got.size() && got[q] == 'R' && semicolon && row > 0 && col > 0) {
      got.erase(p, q + 1 - p);
      return col;
    }
  }
  return 0;
}

}  // namespace

void TerminalHost::probe() {
  // Asks whether synchronized output is known, then draws one shade glyph at
  // the top left and asks where the cursor went: every terminal answers that,
  // and a terminal that draws the glyph two columns wide would break the
  // cabinet's layout. Anything typed meanwhile is kept as keys.
  std::string ask = writer_.caps().synchronized ? "" : "\x1b[?2026$p";
  ask += "\x1b[H";
  if (writer_.caps().utf8) ask += cp437::utf8(176);
  ask += "\x1b[6n";
  writeOut(ask);
  std::string got;
  int col = 0;
  const std::int64_t until = monotonicNs() + 300'000'000;
  while ((col = takePositionReport(got)) == 0) {
    std::int64_t left = until - monotonicNs();
    if (left <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left / 1'000'000) + 1) <= 0) continue;
    char buf[256];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  TerminalCaps caps = writer_.caps();
  bool changed = false;
  auto report = got.find("\x1b[?2026;");
  if (report != std::string::npos) {
    auto end = got.find("$y", report);
    if (end != std::string::npos) {
      char state = got[report + 8];
      if (state == '1' || state == '2') {
        caps.synchronized = true;
        changed = true;
        settings_.leave = kEndSynchronized + settings_.leave;
        g.synchronized = 1;
      }
      got.erase(report, end + 2 - report);
    }
  }
  if (caps.utf8 && col == 3) {
    // Wide block glyphs: the ASCII stand-ins keep every glyph one column.
    caps.utf8 = false;
    changed = true;
  }
  // No answer in time: it may still come, and is then no key.
  if (col == 0) decoder_.expectLatePositionReport();
  feedInput(got);
  if (changed) {
    settings_.caps = caps;
    writer_ = FrameWriter(caps);
    modelBlinks_ = haveModel_ && writer_.blinksInSoftware(model_);
  }
}

}  // namespace reelix
