// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "console/native.h"

namespace reelix::native {

// An existing name, even a dangling link, fails with EEXIST, on which createFresh unlinks and
// tries again.
int createExclusive(const char* name) {
  return ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// O_NONBLOCK stays set on the descriptor, so reading a pipe whose writer has nothing yet gives
// EAGAIN, which refill turns into a pause.
int openForReading(const char* name) {
  // A device does not become the controlling terminal.
  return ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

bool isFolder(int fd) {
  struct stat st {};
  // A failed fstat also answers false.
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool diskFull(int error) {
  return error == ENOSPC || error == EDQUOT;
}

std::int64_t localTimeOfDayNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  // A leap second can give tm_sec 60; capped, 23:59:60 counts as 86,399 s and the result stays
  // below a full day.
  std::int64_t seconds = (local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59);
  return seconds * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace reelix::native
