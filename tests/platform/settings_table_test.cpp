// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/settings_table.h"

#include <gtest/gtest.h>

namespace reelix {
namespace {

// What each kind of value gives: the value used, and the note when that is
// not the value as given.
TEST(SettingsTable, ValuesTakenHeldOrReported) {
  // Three outcomes are told apart. A plain number in range passes with no note, even when it is
  // rewritten, as "040" becomes "40". A number out of range is held at the nearer end, so "150"
  // gives "100" with a note. Text that doesn't fit the setting, such as "1e2" or " 40", gives an
  // empty value and a note naming the default.
  const struct {
    const char* name;
    // nullptr stands for a variable that is not set, apart from one set to "". Both rows expect an
    // empty value and no note.
    const char* given;
    // Empty means that the default applies; the default itself appears only in the note's wording,
    // as 35 does for the volume.
    const char* value;
    const char* note;
  } cases[] = {
      {"REELIX_VOLUME", nullptr, "", ""},
      {"REELIX_VOLUME", "", "", ""},
      {"REELIX_VOLUME", "40", "40", ""},
      {"REELIX_VOLUME", "040", "40", ""},
      {"REELIX_VOLUME", "-1", "0",
       "REELIX_VOLUME=\"-1\" is not a whole number from 0 to 100; 0 is used instead"},
      {"REELIX_VOLUME", "150", "100",
       "REELIX_VOLUME=\"150\" is not a whole number from 0 to 100; 100 is used instead"},
      {"REELIX_VOLUME", "99999999999999999999", "100",
       "REELIX_VOLUME=\"99999999999999999999\" is not a whole number from 0 to 100; 100 is "
       "used instead"},
      {"REELIX_VOLUME", "1e2", "",
       "REELIX_VOLUME=\"1e2\" is not a whole number from 0 to 100; the default, 35, is used "
       "instead"},
      {"REELIX_VOLUME", "0x20", "",
       "REELIX_VOLUME=\"0x20\" is not a whole number from 0 to 100; the default, 35, is used "
       "instead"},
      {"REELIX_VOLUME", " 40", "",
       "REELIX_VOLUME=\" 40\" is not a whole number from 0 to 100; the default, 35, is used "
       "instead"},
      {"REELIX_VOLUME", "-", "",
       "REELIX_VOLUME=\"-\" is not a whole number from 0 to 100; the default, 35, is used "
       "instead"},
      {"REELIX_SPEECH_RATE", "-100", "-100", ""},
      {"REELIX_SPEECH_RATE", "abc", "",
       "REELIX_SPEECH_RATE=\"abc\" is not a whole number from -100 to 100; the default, the "
       "player's own rate, is used instead"},
      {"REELIX_SPEECH_TEXT", "cooked", "",
       "REELIX_SPEECH_TEXT=\"cooked\" is not raw; the default, money and numbers put into "
       "words, is used instead"},
      {"REELIX_BLINK", "none", "none", ""},
      {"REELIX_BLINK", "None", "",
       "REELIX_BLINK=\"None\" is not software, terminal or none; the default, software, is "
       "used instead"},
      {"REELIX_SPEECH", "command:espeak-ng -s 200", "command:espeak-ng -s 200", ""},
      {"REELIX_SPEECH", "espeak", "",
       "REELIX_SPEECH=\"espeak\" is not off, speechd, auto, sapi or command:<command line>; the "
       "default, no speech, is used instead"},
      {"PAGER", "less -R", "less -R", ""},
      {"NOT_A_SETTING", "x", "x", ""},
  };
  for (const auto& c : cases) {
    // Names the row in a failure. The null test is needed because appending a null char pointer to
    // a std::string is undefined.
    SCOPED_TRACE(std::string(c.name) + "=" + (c.given ? c.given : "(unset)"));
    const CheckedSetting checked = checkSetting(c.name, c.given);
    // Both checks are EXPECT, so a wrong value still lets the note and the later rows be checked.
    EXPECT_EQ(checked.value, c.value);
    EXPECT_EQ(checked.note, c.note);
  }
}

}  // namespace
}  // namespace reelix
