// A sandbox that refuses the kernel's sleep in an epoll set, for tests:
// preloaded (LD_PRELOAD) into a program, it makes every epoll_pwait2 fail
// with the error named in REFUSED_EPOLL_ERRNO (EINTR, EPERM, ENOSYS or EINVAL)
// and keeps the number of calls refused so far in the file named by
// REFUSED_EPOLL_COUNT. Nothing here is part of the game.
#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int refusal() {
  const char* name = std::getenv("REFUSED_EPOLL_ERRNO");
  if (name == nullptr) return EPERM;
  if (std::strcmp(name, "EINTR") == 0) return EINTR;
  if (std::strcmp(name, "ENOSYS") == 0) return ENOSYS;
  if (std::strcmp(name, "EINVAL") == 0) return EINVAL;
  return EPERM;
}

long refused = 0;

}  // namespace

extern "C" int epoll_pwait2(int, epoll_event*, int, const timespec*, const sigset_t*) {
  static const int error = refusal();
  static const int count = [] {
    const char* path = std::getenv("REFUSED_EPOLL_COUNT");
    return path ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }();
  ++refused;
  if (count >= 0) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%ld\n", refused);
    if (n > 0) {
      [[maybe_unused]] ssize_t w = ::pwrite(count, text, static_cast<std::size_t>(n), 0);
    }
  }
  errno = error;
  return -1;
}
