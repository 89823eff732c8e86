// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/wincon/console_cells.h"

#include "console/cp437.h"

namespace reelix::wincon {

void consoleCells(const CellScreen& screen, bool blinkOn, ConsoleCells& out) {
  std::size_t i = 0;
  for (int row = 1; row <= CellScreen::kRows; ++row) {
    for (int col = 1; col <= CellScreen::kCols; ++col, ++i) {
      const Cell& cell = screen.at(row, col);
      const int fg = attrFg(cell.attr), bg = attrBg(cell.attr);
      const bool hidden = attrBlink(cell.attr) && !blinkOn;
      const char32_t u = cell.ch == 0 ? U' ' : cp437::toUnicode(cell.ch);
      out[i].glyph = u <= 0xffff ? static_cast<char16_t>(u) : u'?';
      out[i].attributes = static_cast<std::uint16_t>((hidden ? bg : fg) | (bg << 4));
    }
  }
}

bool blinks(const CellScreen& screen) {
  for (int row = 1; row <= CellScreen::kRows; ++row)
    for (int col = 1; col <= CellScreen::kCols; ++col)
      if (attrBlink(screen.at(row, col).attr)) return true;
  return false;
}

namespace {

// Keys that are modifiers or locks by themselves: Shift, Ctrl, Alt, Pause,
// Caps Lock, Num Lock, Scroll Lock and the Windows keys.
bool modifierOnly(std::uint16_t vk) {
  switch (vk) {
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x90:
    case 0x91:
    case 0x5b:
    case 0x5c:
    case 0x5d:
    case 0xa0:
    case 0xa1:
    case 0xa2:
    case 0xa3:
    case 0xa4:
    case 0xa5:
      return true;
    default:
      return false;
  }
}

std::string extended(int scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

}  // namespace

std::optional<std::string> pcKeyOf(const ConsoleKey& key) {
  if (!key.down || modifierOnly(key.virtualKey)) return std::nullopt;
  const bool alt = (key.controls & (kLeftAlt | kRightAlt)) != 0;
  const bool ctrl = (key.controls & (kLeftCtrl | kRightCtrl)) != 0;
  // AltGr is Ctrl and Alt together and gives a character; Alt alone with a
  // key gives the key's scan code, as the PC's keyboard does.
  if (alt && !ctrl && key.scanCode != 0) return extended(key.scanCode);
  if (key.character != 0) {
    // Control characters (Enter, Escape, Backspace, Ctrl with a letter) are
    // the keys' own codes, not the code page's glyphs for them.
    if (key.character < 0x20 || key.character == 0x7f)
      return std::string(1, static_cast<char>(key.character));
    const int code = cp437::fromUnicode(key.character);
    if (code < 0) return std::nullopt;
    return std::string(1, static_cast<char>(code));
  }
  // Keys that come with no character in some consoles.
  switch (key.virtualKey) {
    case 0x1b:
      return std::string("\x1b");
    case 0x0d:
      return std::string("\r");
    case 0x08:
      return std::string("\x08");
    case 0x09:
      return std::string("\t");
    default:
      break;
  }
  if (key.scanCode == 0) return std::nullopt;
  // F11 and F12 have scan codes of their own on the PC's extended keyboard.
  if (key.scanCode == 0x57) return extended(133);
  if (key.scanCode == 0x58) return extended(134);
  return extended(key.scanCode);
}

}  // namespace reelix::wincon
