// SPDX-License-Identifier: GPL-2.0-or-later
// The settings the player gives in the environment, in one table: each one's
// name, what it sets, the values it accepts and what holds without it. The
// checks at start, the usage (--help), the manual page and the README's table
// are all made from it; a new setting is one more row.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace reelix {

struct Setting {
  std::string_view name;
  std::string_view meaning;      // what it sets, for the documents
  std::string_view accepted;     // the values it takes, as the notes say them
  std::string_view defaultText;  // what holds when it is unset or empty
  // The values it takes: these words (one that ends in ':' takes any text
  // after it), or a whole number from `low` to `high`, or, with neither, any
  // text (a variable that other programs read too).
  std::vector<std::string_view> words = {};
  bool number = false;
  int low = 0, high = 0;
};

// Every setting, in the order the documents list them.
std::span<const Setting> settingsTable();
// The row of that name, or null.
const Setting* findSetting(std::string_view name);

struct CheckedSetting {
  // The value to use: as given when it is accepted, the nearer end of the
  // range for a whole number beyond it, or empty for the default (unset,
  // empty, or not in an accepted form).
  std::string value;
  // One line for the player when the value given is not used as it stands:
  // what was given, the accepted form and the value used instead.
  std::string note;
};

// The setting's value as given (null when unset). A whole number is taken
// only in its plain form: an optional minus and decimal digits.
CheckedSetting checkSetting(const Setting& setting, const char* given);
// The same by name (a name not in the table gives what was given).
CheckedSetting checkSetting(std::string_view name, const char* given);

}  // namespace reelix
