// The numbered files of the console: output files written out when closed,
// input files read a byte at a time, and the console device "con".
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/failure.h"

namespace reelix {

enum class FileMode { Input, Output };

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
  std::array<std::unique_ptr<OpenFile>, kFiles> files_;
};

}  // namespace reelix
