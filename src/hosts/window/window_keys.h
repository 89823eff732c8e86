// SDL's key events as the keys the PC gives: one character (a code-page-437
// code), or code 0 followed by a scan code, the same keys the terminal host
// gives for the same presses.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>

namespace reelix {

// What a key press means to the window.
struct KeyPress {
  enum class Kind { None, Key, ToggleFullScreen };
  Kind kind = Kind::None;
  std::string key;
};

// A key going down. Printable characters come as text events instead (so that
// the keyboard's layout counts); this gives the keys that have no text: Enter,
// Escape, Backspace, Tab, Ctrl with a letter, and the extended keys (arrows,
// Home, End, Page Up and Down, Insert, Delete, the keypad's keys with Num Lock
// off, F1 to F10, F12). F11 and Alt+Enter switch full screen.
KeyPress keyFromKeyDown(SDL_Keycode key, Uint16 mod);

// The keys of a text event (UTF-8): each character the code page has.
std::string keysFromText(std::string_view utf8);

}  // namespace reelix
