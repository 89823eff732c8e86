// SPDX-License-Identifier: GPL-2.0-or-later
// Files are opened in binary, as the PC's programs read and wrote bytes: text
// mode would turn every line end written into CR CR LF. Names are the game's
// own short ASCII names, relative to the current folder.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "console/native.h"

namespace reelix::native {

namespace {

std::wstring wide(const char* name) {
  int n = ::MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
  std::wstring out(n > 0 ? static_cast<std::size_t>(n) : 1u, L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, name, -1, out.data(), n);
  out.resize(out.size() - 1);
  return out;
}

// A name that is taken only by a file being removed: it can no longer be
// opened, though it cannot be created anew yet either.
bool removalPending(const std::wstring& path) {
  HANDLE existing =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    ::CloseHandle(existing);
    return false;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED;
}

}  // namespace

int createExclusive(const char* name) {
  // Shared for deleting too: another game in the same folder may remove its
  // batch file while this one still has it open, and make its own at once
  // after. A file another game has made in the meantime is taken over and
  // emptied, as the PC's programs did: links are not for players to make
  // here, and a link itself is replaced, never written through.
  const std::wstring path = wide(name);
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  // A name that another game has removed stays taken until that game has
  // closed its file, a moment later: wait for that, a quarter second at most.
  for (int waited = 0; waited < 250; ++waited) {
    file = ::CreateFileW(
        path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED) break;
    if (!removalPending(path)) break;
    ::Sleep(1);
  }
  if (file == INVALID_HANDLE_VALUE) {
    switch (error) {
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
      case ERROR_PATH_NOT_FOUND:
      case ERROR_FILE_NOT_FOUND:
        errno = ENOENT;
        break;
      case ERROR_TOO_MANY_OPEN_FILES:
        errno = EMFILE;
        break;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        errno = EBUSY;
        break;
      default:
        errno = EACCES;
    }
    return -1;
  }
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) ::CloseHandle(file);
  return fd;
}

int openForReading(const char* name) {
  return ::_open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool isFolder(int fd) {
  struct _stat64 st {};
  return ::_fstat64(fd, &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
}

bool isRegularFile(int fd) {
  struct _stat64 st {};
  return ::_fstat64(fd, &st) == 0 && (st.st_mode & _S_IFREG) != 0;
}

bool diskFull(int error) {
  return error == ENOSPC;
}

std::int64_t localTimeOfDayNs() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  // The milliseconds come from the same reading as the rest.
  std::int64_t seconds =
      (local.wHour * 60 + local.wMinute) * 60 + (local.wSecond > 59 ? 59 : local.wSecond);
  return seconds * 1'000'000'000 + std::int64_t{local.wMilliseconds} * 1'000'000;
}

}  // namespace reelix::native
