// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/settings_table.h"

#include <algorithm>
#include <optional>

namespace reelix {
namespace {

// A row's fields stand in the order of Setting, and those after the default may be left out. A
// number row gives empty words, then true and its two ends; COMSPEC, PAGER and NO_COLOR stop at
// the default and so take any text. No word may be empty, because checkSetting looks at its last
// character.
const Setting kSettings[] = {
    {"REELIX_SPEECH",
     "the speech facility: speechd is speech-dispatcher (espeak-ng when it cannot be reached), "
     "auto the first that works of speech-dispatcher and espeak-ng (on Windows the Windows "
     "voice), sapi the Windows voice, and command:<command line> a program given each "
     "utterance as one line on its standard input",
     "off, speechd, auto, sapi or command:<command line>",
     "no speech",
     {"off", "speechd", "auto", "sapi", "command:"}},
    {"REELIX_SPEECH_RATE",
     "speech-dispatcher's rate",
     "a whole number from -100 to 100",
     "the player's own rate",
     {},
     true,
     -100,
     100},
    {"REELIX_SPEECH_TEXT",
     "raw sends the texts to the speech facility as the screen shows them (\"$   4.95\", \"#1\")",
     "raw",
     "money and numbers put into words",
     {"raw"}},
    {"REELIX_BLINK",
     "how the marquee and the light bar blink: software (the game blinks the cells itself), "
     "terminal (the terminal's blink attribute) or none",
     "software, terminal or none",
     "software",
     {"software", "terminal", "none"}},
    {"REELIX_COLOURS",
     "terminal draws in the terminal's 16 colours as its theme has them, even where 24-bit "
     "colour is known to work (COLORTERM is truecolor or 24bit, or its terminfo description "
     "has RGB)",
     "terminal",
     "the PC's colour values where the terminal takes 24-bit colour",
     {"terminal"}},
    {"REELIX_AUDIO",
     "none: no sound, the game keeps its pace; on: sound, and where there is none, why (on "
     "standard error at the end)",
     "none or on",
     "sound where there is a device, silence where there is none",
     {"none", "on"}},
    {"REELIX_VOLUME",
     "the speaker's loudness, 0 silent",
     "a whole number from 0 to 100",
     "35",
     {},
     true,
     0,
     100},
    {"COMSPEC", "a command interpreter, given /C and each of the game's command lines", "a program",
     "the game runs its few commands itself"},
    {"PAGER",
     "the pager for the help document: a shell command line, run with sh -c; when neither it "
     "nor more can start, the game pages the document itself",
     "a shell command line", "more"},
    {"NO_COLOR", "set and not empty: no colour at all (blinking stays)", "any text", "colours"},
};

// A whole number in its plain form (an optional minus, decimal digits), held
// within a billion either way; nothing when the text is not one.
std::optional<long long> plainNumber(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty()) return std::nullopt;
  long long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // Holding n at a billion after each digit keeps the next n * 10 + 9 far inside a long long,
    // however many digits come. The loop still runs to the end, so a stray letter after a long
    // number is refused.
    n = std::min(n * 10 + (c - '0'), 1'000'000'000LL);
  }
  return negative ? -n : n;
}

}  // namespace

std::span<const Setting> settingsTable() {
  return kSettings;
}

const Setting* findSetting(std::string_view name) {
  for (const Setting& s : kSettings)
    if (s.name == name) return &s;
  return nullptr;
}

CheckedSetting checkSetting(const Setting& setting, const char* given) {
  // Unset and empty are alike: an empty value and no note.
  if (given == nullptr || *given == '\0') return {};
  const std::string_view text(given);
  const bool anyText = setting.words.empty() && !setting.number;
  if (anyText) return {std::string(text), {}};
  // For REELIX_VOLUME given as abc the two parts make: REELIX_VOLUME="abc" is not a whole number
  // from 0 to 100; the default, 35, is used instead.
  const std::string said = std::string(setting.name) + "=\"" + std::string(text) + "\" is not " +
                           std::string(setting.accepted) + "; ";
  const std::string byDefault =
      said + "the default, " + std::string(setting.defaultText) + ", is used instead";
  if (setting.number) {
    const std::optional<long long> n = plainNumber(text);
    if (!n) return {{}, byDefault};
    // A volume of 150 is held to 100 and one of -5 to 0, each with a note. The value is written
    // anew from the number, so 007 becomes 7 without a note.
    const long long held = std::clamp<long long>(*n, setting.low, setting.high);
    std::string used = std::to_string(held);
    if (held == *n) return {used, {}};
    return {used, said + used + " is used instead"};
  }
  for (std::string_view word : setting.words) {
    // A word ending in a colon matches as a prefix, so command: is accepted with or without text
    // after it, and the whole text is handed back. Other words must match exactly, capitals
    // included: Off is refused where off is taken.
    const bool prefix = word.back() == ':';
    if (prefix ? text.substr(0, word.size()) == word : text == word) return {std::string(text), {}};
  }
  return {{}, byDefault};
}

// A name outside the table has no rule to check against, so its text passes unchanged and null
// becomes empty.
CheckedSetting checkSetting(std::string_view name, const char* given) {
  if (const Setting* s = findSetting(name)) return checkSetting(*s, given);
  return {given ? std::string(given) : std::string(), {}};
}

}  // namespace reelix
