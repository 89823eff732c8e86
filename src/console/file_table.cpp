#include "console/file_table.h"

#include <unistd.h>

#include <cerrno>

#include "console/native.h"

namespace reelix {

namespace {

[[noreturn]] void fail(Failure failure, std::string where) {
  throw FatalError{failure, std::move(where)};
}

Failure failureForErrno(int e, bool input) {
  if (native::diskFull(e)) return Failure::DiskFull;
  switch (e) {
    case ENOENT:
      return input ? Failure::FileNotFound : Failure::PathFileAccessError;
    case EMFILE:
    case ENFILE:
      return Failure::TooManyFiles;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return Failure::PermissionDenied;
    case ENOMEM:
      return Failure::OutOfMemory;
    default:
      return Failure::PathFileAccessError;
  }
}

bool isConsoleName(const std::string& name) {
  if (name.size() != 3) return false;
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "con";
}

int createFresh(const std::string& name) {
  // A new file of our own: whatever stood under that name (a link, another
  // user's file) is removed, and the file is created exclusively, so nothing
  // is ever written through a link. Another game in the same folder may
  // create the file between the two steps: then both steps are tried again.
  constexpr int kTries = 8;
  for (int attempt = 1;; ++attempt) {
    if (::unlink(name.c_str()) != 0 && errno != ENOENT)
      fail(failureForErrno(errno, false), "creating " + name);
    int fd = native::createExclusive(name.c_str());
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt == kTries)
      fail(failureForErrno(errno, false), "creating " + name);
  }
}

int openForInput(const std::string& name) {
  // Never waits in the open itself: a FIFO with no writer opens at once
  // (and reads as empty).
  int fd = native::openForReading(name.c_str());
  if (fd < 0) fail(failureForErrno(errno, true), "opening " + name);
  if (native::isFolder(fd)) {
    ::close(fd);
    fail(Failure::PathFileAccessError, "opening " + name);
  }
  return fd;
}

}  // namespace

struct FileTable::OpenFile {
  FileMode mode = FileMode::Input;
  bool consoleDevice = false;
  int fd = -1;
  std::string name;
  std::string buffer;  // pending output, or read-ahead input
  std::size_t readPos = 0;
  bool atEnd = false;
  // The watch answers for it: no file of the folder is read or written.
  bool answered = false;
};

FileTable::FileTable(ReadPauses pauses) : pauses_(std::move(pauses)) {}

FileTable::~FileTable() {
  for (auto& f : files_) {
    if (f && f->fd >= 0) ::close(f->fd);
  }
}

FileTable::OpenFile& FileTable::file(int number) {
  if (!isOpen(number))
    fail(Failure::IllegalFunctionCall, "file " + std::to_string(number) + " is not open");
  return *files_[number];
}

bool FileTable::isOpen(int number) const {
  return number >= 1 && number < kFiles && files_[number];
}

void FileTable::open(int number, const std::string& name, FileMode mode) {
  if (number < 1 || number >= kFiles || files_[number])
    fail(Failure::IllegalFunctionCall, "openFile " + name);
  auto f = std::make_unique<OpenFile>();
  f->mode = mode;
  f->name = name;
  std::optional<Failure> answered;
  if (mode == FileMode::Output && isConsoleName(name)) {
    f->consoleDevice = true;
  } else if (watch_ != nullptr && watch_->answers(name, mode, answered)) {
    if (answered) fail(*answered, (mode == FileMode::Output ? "creating " : "opening ") + name);
    f->answered = true;
  } else {
    try {
      f->fd = mode == FileMode::Output ? createFresh(name) : openForInput(name);
    } catch (const FatalError& e) {
      if (watch_ != nullptr) watch_->opened(name, mode, e.failure);
      throw;
    }
    if (watch_ != nullptr) watch_->opened(name, mode, std::nullopt);
  }
  files_[number] = std::move(f);
}

void FileTable::close(int number) {
  if (!isOpen(number)) return;
  std::unique_ptr<OpenFile> f = std::move(files_[number]);
  if (f->fd < 0) return;
  int error = 0;
  if (f->mode == FileMode::Output) {
    std::size_t done = 0;
    while (done < f->buffer.size()) {
      ssize_t n = ::write(f->fd, f->buffer.data() + done, f->buffer.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  ::close(f->fd);
  if (error)
    fail(native::diskFull(error) ? Failure::DiskFull : Failure::PathFileAccessError,
         "writing " + f->name);
}

void FileTable::abandonAll() {
  for (auto& f : files_) {
    if (f && f->fd >= 0) ::close(f->fd);
    f.reset();
  }
}

bool FileTable::outputIsConsole(int number) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::Output) fail(Failure::IllegalFunctionCall, "print to an input file");
  return f.consoleDevice;
}

void FileTable::append(int number, std::string_view text, bool lineEnd) {
  OpenFile& f = file(number);
  f.buffer.append(text);
  if (lineEnd) f.buffer += "\r\n";
}

int FileTable::readByte(int number) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::Input) fail(Failure::IllegalFunctionCall, "read from an output file");
  if (f.readPos >= f.buffer.size()) {
    if (f.atEnd) return -1;
    try {
      refill(f);
    } catch (const BreakAtLineInput&) {
      close(number);
      throw;
    }
    if (f.atEnd) return -1;
  }
  return static_cast<unsigned char>(f.buffer[f.readPos++]);
}

void FileTable::refill(OpenFile& f) {
  f.buffer.resize(64 * 1024);
  f.readPos = 0;
  for (;;) {
    // However long the file (a device, a huge file), the player can still
    // break off with Ctrl-C between two pieces of it.
    if (pauses_.betweenPieces) pauses_.betweenPieces();
    if (f.answered) {
      std::optional<std::string> bytes = watch_->answerRead(f.name);
      if (!bytes) {
        if (pauses_.nothingYet) pauses_.nothingYet();
        continue;
      }
      f.buffer = std::move(*bytes);
      f.atEnd = f.buffer.empty();
      return;
    }
    ssize_t n = ::read(f.fd, f.buffer.data(), f.buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A pipe whose writer has nothing yet: wait a tick, or for a key.
      if (watch_ != nullptr) watch_->read(f.name, std::nullopt);
      if (pauses_.nothingYet) pauses_.nothingYet();
      continue;
    }
    if (n >= 0 && watch_ != nullptr)
      watch_->read(f.name, std::string_view(f.buffer.data(), static_cast<std::size_t>(n)));
    if (n < 0) fail(Failure::PathFileAccessError, "reading " + f.name);
    f.buffer.resize(static_cast<std::size_t>(n));
    if (n == 0) f.atEnd = true;
    return;
  }
}

}  // namespace reelix
