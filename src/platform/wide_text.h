// SPDX-License-Identifier: GPL-2.0-or-later
// Windows takes its names and texts as UTF-16; the game keeps them in UTF-8.
#pragma once

#include <string>

namespace reelix::platform {

// UTF-8 as UTF-16 (empty for an empty or malformed text).
std::wstring wide(const std::string& text);
// UTF-16 as UTF-8.
std::string utf8(const std::wstring& text);

}  // namespace reelix::platform
