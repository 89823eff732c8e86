// The numbered files of the console: output files written out when closed,
// input files read a byte at a time, and the console device "con".
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/failure.h"

namespace reelix {

enum class FileMode { Input, Output };

// The files the game opens by name (the console device aside), for a host that
// records a visit or replays one. A recording is told what each open and each
// read of the folder's files gave; a replay answers in the folder's place, and
// keeps the bytes of the game's output files to itself.
class FileWatch {
 public:
  virtual ~FileWatch() = default;
  // Before a file is opened: true when this watch answers for it, with the
  // failure that stops the open, if any.
  virtual bool answers(const std::string& /*name*/, FileMode /*mode*/,
                       std::optional<Failure>& /*failure*/) {
    return false;
  }
  // The next read of an input file this watch answers for: its bytes (empty
  // at its end), or nothing yet (a pipe whose writer has nothing).
  virtual std::optional<std::string> answerRead(const std::string& /*name*/) { return ""; }
  // What opening the folder's file gave.
  virtual void opened(const std::string& /*name*/, FileMode /*mode*/,
                      std::optional<Failure> /*failure*/) {}
  // What one read of the folder's input file gave: bytes (empty at its end),
  // or nothing yet.
  virtual void read(const std::string& /*name*/, std::optional<std::string_view> /*bytes*/) {}
};

class FileTable {
 public:
  // File numbers run from 1 to kFiles - 1.
  static constexpr int kFiles = 16;

  // What reading a file asks of the console: a look at the keys typed
  // meanwhile, between two pieces of the file (it throws BreakAtLineInput on
  // Ctrl-C), and a short wait while a pipe has nothing yet.
  struct ReadPauses {
    std::function<void()> betweenPieces;
    std::function<void()> nothingYet;
  };

  explicit FileTable(ReadPauses pauses);
  // Files still open are given up without writing them out.
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Names are relative to the current directory; "con" in output mode is the
  // console device. An output file is created afresh, never written through a
  // link. Every failure throws FatalError.
  void open(int number, const std::string& name, FileMode mode);
  // Writes out what is pending and closes the file; nothing for a closed one.
  void close(int number);
  // Gives every file up without writing out what is pending.
  void abandonAll();
  bool isOpen(int number) const;
  // Who is told of the files opened and read, or answers for them; none: the
  // folder's files as they are.
  void setWatch(FileWatch* watch) { watch_ = watch; }

  // Checks that the file is open for output; true when it is the console
  // device, whose text the console shows and passes on itself.
  bool outputIsConsole(int number);
  // Appends to an output file, with a line end (CR LF) if asked.
  void append(int number, std::string_view text, bool lineEnd);
  // The next byte of an input file, or -1 at its physical end. A break while
  // the file is read closes it.
  int readByte(int number);

 private:
  struct OpenFile;
  OpenFile& file(int number);
  void refill(OpenFile& f);

  ReadPauses pauses_;
  FileWatch* watch_ = nullptr;
  std::array<std::unique_ptr<OpenFile>, kFiles> files_;
};

}  // namespace reelix
