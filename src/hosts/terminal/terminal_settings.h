// The terminal's settings, read from its description (terminfo) and from the
// environment, once at start-up.
#pragma once

#include <string>

#include "hosts/terminal/frame_writer.h"

namespace reelix {

// Settings read from the environment and the terminal's description.
struct TerminalSettings {
  TerminalCaps caps;
  std::string alternate;  // the alternate screen alone (empty without one)
  std::string enter;      // alternate screen, cursor hidden, no autowrap
  std::string leave;      // everything back as it was
  std::string bell = "\a";
};

// Blinking from REELIX_BLINK: "terminal", "software" (the default) or "none".
// Any other value gives the default (the program's start reports it).
BlinkMode blinkModeFrom(const char* value);
// Whether to draw in 24-bit colour: where the terminal says it can (COLORTERM
// "truecolor" or "24bit", or the RGB capability of its description), unless
// REELIX_COLOURS is "terminal", which keeps the terminal's 16 colours.
bool trueColourFrom(const char* reelixColours, const char* colorTerm, bool rgbCapability);
// Takes the character type of the locale the environment names (LC_ALL, else
// LC_CTYPE, else LANG) and tells whether its character set is UTF-8. A locale
// that is not installed leaves the plain C one, which is not.
bool localeIsUtf8();

// Reads the terminal's description (of TERM, for the terminal on fd) and the
// environment. Without a description the common ANSI forms serve.
TerminalSettings readSettings(int fd);

}  // namespace reelix
