// The few calls of the console layer whose form differs between operating
// systems: opening the game's files and reading the local time. The build
// chooses the system's own implementation (native_posix.cpp or
// native_windows.cpp); everything else of the console is the same on all.
#pragma once

#include <cstdint>

namespace reelix::native {

// A new file of our own for writing, never written through a link; the
// descriptor, or -1 with errno set (EEXIST when the name is taken). Created
// exclusively where a removed name is free at once (POSIX); on Windows, where
// it is not, a file that another game made meanwhile is taken over.
int createExclusive(const char* name);
// An existing file for reading, from its start, in binary; never waiting in
// the open itself (a FIFO with no writer, a device). -1 with errno set.
int openForReading(const char* name);
// True when the descriptor is a folder; a plain file.
bool isFolder(int fd);
bool isRegularFile(int fd);
// True when errno says the disk (or the user's share of it) is full.
bool diskFull(int error);
// The local time of day, in nanoseconds since midnight.
std::int64_t localTimeOfDayNs();

}  // namespace reelix::native
