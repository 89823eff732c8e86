// The running program as the system has it. The build chooses the system's
// implementation (process_posix.cpp or process_windows.cpp).
#pragma once

#include <filesystem>

namespace reelix::platform {

// Where the program's file is (its samples and libraries are found beside
// it); empty when the system does not say.
std::filesystem::path programPath();

// A write to a pipe whose reader has gone fails instead of ending the
// program (a speech facility that went away must not take the game along).
void ignoreBrokenPipes();

}  // namespace reelix::platform
