// SPDX-License-Identifier: GPL-2.0-or-later
// What the program adds on standard error after a fatal failure's note, once
// the terminal is back: how to put right what stopped the game at the door.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reelix {

// Lines (each ending in a line feed) for the note of a fatal failure, or
// nothing when there is nothing to add. Looks at the wheel file and the
// folder the game was started in, and names the first of the sample folders
// that holds a wheel file.
std::string fatalAdvice(std::string_view note, const std::vector<std::string>& sampleFolders);

}  // namespace reelix
