// The wheel-file line reader on arbitrary bytes, checked against a plain
// whole-file reading of the same line rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/wheel_lines.h"

namespace {

struct Reading {
  std::vector<std::string> lines;  // each cut to seven characters
  bool shortFile = false;
};

// The whole file at once: cut at Ctrl-Z, NULs out, then split.
Reading readWhole(const std::uint8_t* data, std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size && data[i] != 26; ++i)
    if (data[i] != 0) bytes += static_cast<char>(data[i]);
  Reading r;
  std::string line;
  bool begun = false;
  bool afterStrayFeed = false;
  std::size_t i = 0;
  while (i < bytes.size() && r.lines.size() < 6) {
    char c = bytes[i++];
    if (c == '\r' && !afterStrayFeed) {
      r.lines.push_back(line.substr(0, 7));
      line.clear();
      begun = false;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
      continue;
    }
    line += c;
    begun = true;
    afterStrayFeed = c == '\n';
  }
  if (r.lines.size() < 6 && begun) r.lines.push_back(line.substr(0, 7));
  r.shortFile = r.lines.size() < 6;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reelix::WheelLineReader reader;
  std::size_t fed = 0;
  bool wanted = true;
  while (wanted) {
    int byte = fed < size ? data[fed] : reelix::WheelLineReader::kEnd;
    wanted = reader.feed(byte);
    if (fed > size) std::abort();  // asked for bytes after the end
    ++fed;
  }
  // Once it has said no, it stays no.
  if (reader.feed('x')) std::abort();

  Reading want = readWhole(data, size);
  if (reader.endedShort() != want.shortFile) std::abort();
  if (reader.linesRead() != static_cast<int>(want.lines.size())) std::abort();
  for (std::size_t k = 0; k < want.lines.size(); ++k)
    if (reader.lines()[k] != want.lines[k]) std::abort();
  for (int k = 0; k < reelix::WheelLineReader::kLines; ++k) {
    const std::string name = reelix::symbolName(reader.lines()[k]);
    if (name.size() != 7 || name.compare(0, reader.lines()[k].size(), reader.lines()[k]) != 0)
      std::abort();
  }
  return 0;
}
