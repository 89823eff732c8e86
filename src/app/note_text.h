// Notes for standard error carry text from outside (a folder's name, a
// command line, an error from a library): shown as they stand, control bytes
// would act on the player's terminal. printableNote() writes them out instead.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace reelix {

// The text with every control character (C0, DEL, C1) and every byte that is
// not part of valid UTF-8 written as an escape: ESC as "\e", the rest as
// "\xNN" (C1 characters by their code point).
std::string printableNote(std::string_view text);

// Text of several lines made harmless line by line (the line feeds stay).
std::string printableLines(std::string_view text);

// One line on standard error, made harmless.
void printNote(std::string_view text);

// A path as UTF-8 text, on every system: its narrow form would go through
// Windows' code page, which has no room for most of the world's names.
std::string pathText(const std::filesystem::path& path);

}  // namespace reelix
