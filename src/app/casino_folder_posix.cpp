#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "app/casino_folder.h"

namespace reelix {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSampleFiles[] = {"sltwheel.dat", "reelix.doc"};

// A copy's error: a sample that is no plain file (a folder, a pipe) gives EINVAL.
std::string why(int error) {
  return error == EINVAL ? "it is not a plain file" : std::strerror(error);
}

std::string cannotCopy(const fs::path& from, const fs::path& folder, int error) {
  return "cannot copy " + from.string() + " into " + folder.string() + ": " + why(error);
}

// Notes a second error after the first one ("A; B").
void addError(std::string& error, const std::string& more) {
  error += (error.empty() ? "" : "; ") + more;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the file `from` into the open, empty file `to`; 0, or the error.
int copyInto(const fs::path& from, int to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in < 0) return errno;
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return EINVAL;
  }
  char buffer[64 * 1024];
  int error = 0;
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    if (!writeAll(to, buffer, static_cast<std::size_t>(n))) {
      error = errno ? errno : EIO;
      break;
    }
  }
  ::close(in);
  return error;
}

// Makes `to` a copy of `from`, never replacing anything under that name; 0,
// EEXIST when something is there already, or the error.
int copyFresh(const fs::path& from, const fs::path& to) {
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) return errno;
  int error = copyInto(from, out);
  if (::close(out) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(to.c_str());
  return error;
}

// Puts a copy of the sample `from` at `to` in a folder others may be reading
// and completing at the same time: written whole under a name of its own,
// then linked in under its own name (which fails, and changes nothing, when
// the name is taken). 0, or the error.
int copyInPlace(const fs::path& from, const fs::path& to) {
  std::string partial = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
  int out = ::mkstemp(partial.data());
  if (out < 0) return errno;
  int error = copyInto(from, out);
  if (error == 0 && ::fchmod(out, 0644) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  if (error == 0 && ::link(partial.c_str(), to.c_str()) != 0) {
    error = errno == EEXIST ? 0 : errno;
    // A file system without hard links: a plain exclusive copy instead.
    if (error == EPERM || error == ENOTSUP || error == ENOSYS) {
      error = copyFresh(from, to);
      if (error == EEXIST) error = 0;
    }
  }
  ::unlink(partial.c_str());
  return error;
}

const fs::path* firstWithSamples(const std::vector<fs::path>& sampleFolders) {
  for (const fs::path& f : sampleFolders) {
    struct stat st {};
    if (::stat((f / kSampleFiles[0]).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return &f;
  }
  return nullptr;
}

// Copies in every sample file the folder lacks; anything standing under a
// sample's name (a file, a link, even one to nothing) is the player's.
void complete(const fs::path& folder, const fs::path& samples, std::string& error) {
  for (const char* name : kSampleFiles) {
    struct stat st {};
    if (::lstat((folder / name).c_str(), &st) == 0 || errno != ENOENT) continue;
    if (::stat((samples / name).c_str(), &st) != 0) continue;
    if (int e = copyInPlace(samples / name, folder / name); e != 0)
      addError(error, cannotCopy(samples / name, folder, e));
  }
}

// Makes the folders down to `folder` that are not there, private to the
// player as the base directory rules ask. 0, or the error.
int makeFolders(const fs::path& folder) {
  fs::path path;
  for (const fs::path& part : folder) {
    path /= part;
    if (::mkdir(path.c_str(), 0700) != 0) {
      const int e = errno;
      struct stat st {};
      if (e != EEXIST && ::stat(path.c_str(), &st) != 0) return e;
    }
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool isFolder(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

fs::path casinoFolder(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && xdgDataHome[0] == '/') return fs::path(xdgDataHome) / "reelix";
  if (home && home[0] == '/') return fs::path(home) / ".local" / "share" / "reelix";
  return {};
}

fs::path casinoBase(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && xdgDataHome[0] == '/') return fs::path(xdgDataHome);
  if (home && home[0] == '/') return fs::path(home);
  return {};
}

CasinoFolderState makeCasinoFolder(const fs::path& folder,
                                   const std::vector<fs::path>& sampleFolders, std::string& error) {
  error.clear();
  const fs::path* samples = firstWithSamples(sampleFolders);
  // A link to a folder is followed, as the player made it.
  if (isFolder(folder)) {
    if (samples) complete(folder, *samples, error);
    return CasinoFolderState::Found;
  }
  const std::string cannot = "cannot make " + folder.string() + ": ";
  struct stat st {};
  if (::lstat(folder.c_str(), &st) == 0) {
    // Another start has just renamed its folder into place.
    if (isFolder(folder)) {
      if (samples) complete(folder, *samples, error);
      return CasinoFolderState::Found;
    }
    error = cannot + (S_ISLNK(st.st_mode) ? "it is a link to nothing" : "a file has that name");
    return CasinoFolderState::Missing;
  }
  if (!samples) {
    error = "no sample files to make " + folder.string() + " with";
    return CasinoFolderState::Missing;
  }
  if (int e = makeFolders(folder.parent_path()); e != 0) {
    error = cannot + why(e);
    return CasinoFolderState::Missing;
  }
  // Built under a name no other start uses, then renamed into place whole.
  std::string partial =
      (folder.parent_path() / ("." + folder.filename().string() + ".new-XXXXXX")).string();
  if (::mkdtemp(partial.data()) == nullptr) {
    error = cannot + why(errno);
    return CasinoFolderState::Missing;
  }
  std::error_code ec;
  // The folder is made with the samples that are good; without the wheel
  // file it is not made at all.
  for (const char* name : kSampleFiles) {
    if (::stat((*samples / name).c_str(), &st) != 0) continue;
    if (int e = copyFresh(*samples / name, fs::path(partial) / name); e != 0) {
      const std::string line = cannotCopy(*samples / name, folder, e);
      if (name != kSampleFiles[0]) {
        addError(error, line);
        continue;
      }
      error = line;
      fs::remove_all(partial, ec);
      return CasinoFolderState::Missing;
    }
  }
  if (::rename(partial.c_str(), folder.c_str()) == 0) return CasinoFolderState::Made;
  const int renameError = errno;
  fs::remove_all(partial, ec);
  // Another start was first: its folder is whole, and it is the one played in.
  if (isFolder(folder)) {
    complete(folder, *samples, error);
    return CasinoFolderState::Found;
  }
  error = cannot + why(renameError);
  return CasinoFolderState::Missing;
}

}  // namespace reelix
