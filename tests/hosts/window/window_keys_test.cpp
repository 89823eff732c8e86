/*
 * Checks how SDL key presses and text input become the same PC keys that the terminal gives. A
 * press yields a key, a full-screen toggle or nothing; nothing is right for keys whose character
 * SDL also delivers as text, since they would otherwise count twice. Text is turned from UTF-8
 * into code page 437, one byte per character.
 */
#include "hosts/window/window_keys.h"

#include <gtest/gtest.h>

namespace reelix {
namespace {

// The braces make a string of these two characters; with parentheses the zero would be taken as a
// length and the string would be empty.
std::string scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

TEST(WindowKeysTest, KeysWithoutTextAsTheTerminalGivesThem) {
  // An empty want stands for no key. Ctrl with a letter gives its place in the alphabet: c is 3,
  // and h is 8, the same byte as Backspace.
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    std::string want;
  } cases[] = {
      {SDLK_RETURN, 0, "\r"},
      {SDLK_KP_ENTER, 0, "\r"},
      {SDLK_ESCAPE, 0, "\x1b"},
      {SDLK_BACKSPACE, 0, "\b"},
      {SDLK_TAB, 0, "\t"},
      {SDLK_c, KMOD_LCTRL, "\x03"},
      {SDLK_h, KMOD_RCTRL, "\b"},
      {SDLK_m, KMOD_LCTRL, "\r"},
      {SDLK_UP, 0, scan(72)},
      {SDLK_DOWN, KMOD_SHIFT, scan(80)},
      {SDLK_LEFT, 0, scan(75)},
      {SDLK_RIGHT, 0, scan(77)},
      {SDLK_HOME, 0, scan(71)},
      {SDLK_END, 0, scan(79)},
      {SDLK_PAGEUP, 0, scan(73)},
      {SDLK_PAGEDOWN, 0, scan(81)},
      {SDLK_INSERT, 0, scan(82)},
      {SDLK_DELETE, 0, scan(83)},
      {SDLK_F1, 0, scan(59)},
      {SDLK_F10, 0, scan(68)},
      {SDLK_F12, 0, scan(134)},
      {SDLK_KP_8, 0, scan(72)},  // Num Lock off: the keypad's arrows
      {SDLK_KP_5, 0, scan(76)},
      {SDLK_KP_8, KMOD_NUM, ""},  // Num Lock on: the digit comes as text
      {SDLK_a, 0, ""},            // letters and digits come as text
      {SDLK_1, KMOD_SHIFT, ""},
  };
  for (const Case& c : cases) {
    KeyPress k = keyFromKeyDown(c.key, c.mod);
    if (c.want.empty()) {
      EXPECT_EQ(k.kind, KeyPress::Kind::None) << SDL_GetKeyName(c.key);
    } else {
      EXPECT_EQ(k.kind, KeyPress::Kind::Key) << SDL_GetKeyName(c.key);
      EXPECT_EQ(k.key, c.want) << SDL_GetKeyName(c.key);
    }
  }
  // The first pair names its type so that the others can be bare braces; its second half is an
  // int, hence the cast.
  for (auto [key, mod] :
       {std::pair{SDLK_F11, 0}, {SDLK_RETURN, KMOD_LALT}, {SDLK_KP_ENTER, KMOD_RALT}})
    EXPECT_EQ(keyFromKeyDown(key, static_cast<Uint16>(mod)).kind, KeyPress::Kind::ToggleFullScreen);
}

// Characters without a code vanish while their neighbours stay.
TEST(WindowKeysTest, TextInCodePage437) {
  EXPECT_EQ(keysFromText("5"), "5");
  EXPECT_EQ(keysFromText("Qq $"), "Qq $");
  EXPECT_EQ(keysFromText("\xc3\xa9"), "\x82");    // é
  EXPECT_EQ(keysFromText("\xc2\xa3!"), "\x9c!");  // £
  EXPECT_EQ(keysFromText("\xe2\x82\xac"
                         "a"),
            "a");                           // € has no code
  EXPECT_EQ(keysFromText("\x7f\xc3"), "");  // DEL, a broken character
}

}  // namespace
}  // namespace reelix
