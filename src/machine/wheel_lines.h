// The line rules of the wheel file, as a reader fed one byte at a time.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace reelix {

// Splits the start of the wheel file into its first six lines. Only the first
// seven characters of a line are kept, however long the line runs.
//
// A carriage return ends a line, and a line feed right after it belongs to that
// line end. Any other line feed is an ordinary character, and so is a carriage
// return right after such a line feed. NUL is dropped wherever it stands. The
// file ends at its physical end or at the first Ctrl-Z; a line cut off there is
// accepted, but an end met before a line has begun leaves the file short.
class WheelLineReader {
 public:
  static constexpr int kLines = 6;
  static constexpr std::size_t kKept = 7;
  static constexpr int kEnd = -1;  // the physical end of the file

  // Takes the next byte (0 to 255) or kEnd. Returns whether another byte is
  // wanted: false once the sixth line has ended or the file has.
  bool feed(int byte);

  // The lines read so far, each cut to its first seven characters.
  const std::array<std::string, kLines>& lines() const { return lines_; }
  int linesRead() const { return linesRead_; }
  // The file ended before line linesRead() + 1 began.
  bool endedShort() const { return endedShort_; }

 private:
  std::array<std::string, kLines> lines_{};
  int linesRead_ = 0;
  bool begun_ = false;           // a character of the current line has been read
  bool afterLineEnd_ = false;    // the last byte was a carriage return that ended a line
  bool afterStrayFeed_ = false;  // the last byte was a line feed inside a line
  bool done_ = false;
  bool endedShort_ = false;
};

// A line brought to exactly seven characters: blanks appended, or cut.
std::string symbolName(std::string line);

}  // namespace reelix
