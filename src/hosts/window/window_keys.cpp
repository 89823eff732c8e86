/*
 * Turns SDL's keyboard input into the byte strings that the window host queues as keys. A press
 * arrives by one of two paths: key-down events give control characters, extended keys and the
 * full-screen switch, while text events give printable characters. The two must not overlap, or
 * one press would be queued twice. Nothing is kept between calls.
 */
#include "hosts/window/window_keys.h"

#include "console/cp437.h"

namespace reelix {
namespace {

KeyPress key(std::string k) {
  return KeyPress{KeyPress::Kind::Key, std::move(k)};
}

KeyPress scan(int code) {
  // The braces make a two-byte string; built from a C string, it would end at the leading zero.
  return key(std::string{'\0', static_cast<char>(code)});
}

// Scan codes of the keys that have one of their own, and of the keypad's keys
// with Num Lock off.
int extendedScan(SDL_Keycode k, bool numLock) {
  switch (k) {
    case SDLK_UP:
      return 72;
    case SDLK_DOWN:
      return 80;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_HOME:
      return 71;
    case SDLK_END:
      return 79;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    case SDLK_F12:
      return 134;
    default:
      break;
  }
  // Relies on SDL numbering F1 to F10 in sequence: F3 gives 59 + 2 = 61.
  if (k >= SDLK_F1 && k <= SDLK_F10) return 59 + static_cast<int>(k - SDLK_F1);
  // With Num Lock on, the keypad's digits come as text events; 0 means no scan code.
  if (numLock) return 0;
  switch (k) {
    case SDLK_KP_8:
      return 72;
    case SDLK_KP_2:
      return 80;
    case SDLK_KP_4:
      return 75;
    case SDLK_KP_6:
      return 77;
    case SDLK_KP_7:
      return 71;
    case SDLK_KP_1:
      return 79;
    case SDLK_KP_9:
      return 73;
    case SDLK_KP_3:
      return 81;
    case SDLK_KP_0:
      return 82;
    case SDLK_KP_PERIOD:
      return 83;
    case SDLK_KP_5:
      return 76;
    default:
      return 0;
  }
}

}  // namespace

KeyPress keyFromKeyDown(SDL_Keycode k, Uint16 mod) {
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  // Tested before the switch below, which would take Alt+Enter as a plain Enter.
  if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER)))
    return KeyPress{KeyPress::Kind::ToggleFullScreen, {}};
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key("\r");
    case SDLK_ESCAPE:
      return key("\x1b");
    case SDLK_BACKSPACE:
      return key("\b");
    case SDLK_TAB:
      return key("\t");
    default:
      break;
  }
  if (ctrl && !alt && k >= SDLK_a && k <= SDLK_z) {
    // As a terminal sends them: Ctrl-H is Backspace, Ctrl-J and Ctrl-M Enter.
    const char c = static_cast<char>(k - SDLK_a + 1);
    return key(c == 8 ? "\b" : c == 10 || c == 13 ? "\r" : std::string(1, c));
  }
  if (int s = extendedScan(k, (mod & KMOD_NUM) != 0)) return scan(s);
  return {};
}

std::string keysFromText(std::string_view utf8) {
  std::string keys;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int length = b < 0x80 ? 1 : (b & 0xe0) == 0xc0 ? 2 : (b & 0xf0) == 0xe0 ? 3 : 4;
    char32_t u = length == 1 ? b : length == 2 ? (b & 0x1f) : length == 3 ? (b & 0x0f) : (b & 0x07);
    // A sequence cut off by the end of the text is dropped; the keys before it are kept.
    if (i + static_cast<std::size_t>(length) > utf8.size()) break;
    bool broken = false;
    for (int j = 1; j < length; ++j) {
      const auto c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(j)]);
      if ((c & 0xc0) != 0x80) broken = true;
      // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
      u = (u << 6) | (c & 0x3f);
    }
    i += static_cast<std::size_t>(length);
    if (broken) continue;
    // Control characters and 0x7f are left out here; keyFromKeyDown gives Enter, Tab and the like.
    if (u >= 0x20 && u < 0x7f) {
      keys += static_cast<char>(u);
    } else if (u >= 0x80) {
      int code = cp437::fromUnicode(u);
      if (code > 0) keys += static_cast<char>(code);
    }
  }
  return keys;
}

}  // namespace reelix
