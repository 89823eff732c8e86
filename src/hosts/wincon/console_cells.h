// The Windows console host: the game's screen in a screen buffer of its own,
// drawn with the console's cell calls, its keys read as the PC's.
// The pure pieces of it: the cells as the console takes them, and the key
// events as the PC's keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/cell_screen.h"

namespace reelix::wincon {

// One cell as the console's cell calls take it: a UTF-16 character and the
// attribute word, whose low byte has the VGA's own layout (foreground bits 0
// to 3, background bits 4 to 6). The console's bit 7 brightens the background
// instead of blinking, so it is never set: blinking is drawn by the host,
// which shows a blinking cell's character in its background colour every
// other phase.
struct ConsoleCell {
  char16_t glyph = u' ';
  std::uint16_t attributes = 0x07;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

using ConsoleCells = std::array<ConsoleCell, CellScreen::kRows * CellScreen::kCols>;

// The screen's cells, row by row, in the blink phase given (on: shown).
void consoleCells(const CellScreen& screen, bool blinkOn, ConsoleCells& out);
// True when some cell blinks.
bool blinks(const CellScreen& screen);

// The time of one blink phase: four timer ticks.
inline constexpr std::int64_t kBlinkPhaseNs = 4 * (65'536LL * 1'000'000'000 / 1'193'180);

// A key event as the console reports it.
struct ConsoleKey {
  bool down = true;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t character = 0;
  // The console's control-key state: Alt, Ctrl, Shift, Num Lock, enhanced.
  std::uint32_t controls = 0;
};

// The console's control-key bits.
inline constexpr std::uint32_t kRightAlt = 0x0001, kLeftAlt = 0x0002, kRightCtrl = 0x0004,
                               kLeftCtrl = 0x0008, kEnhanced = 0x0100;

// The PC's key for the event: one code-page-437 character, or code 0 followed
// by the scan code; nothing for a release, a modifier alone or a character the
// code page lacks.
std::optional<std::string> pcKeyOf(const ConsoleKey& key);

}  // namespace reelix::wincon
