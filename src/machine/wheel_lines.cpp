#include "machine/wheel_lines.h"

namespace reelix {

namespace {
constexpr int kNul = 0;
constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;
constexpr int kCtrlZ = 26;
}  // namespace

bool WheelLineReader::feed(int byte) {
  if (done_) return false;
  if (byte == kEnd || byte == kCtrlZ) {
    // A line cut off by the end is accepted; the read of any line after it
    // meets the end before the line has begun.
    if (begun_) ++linesRead_;
    endedShort_ = linesRead_ < kLines;
    done_ = true;
    return false;
  }
  if (byte == kNul) return true;
  if (afterLineEnd_) {
    afterLineEnd_ = false;
    if (byte == kLineFeed) return true;
  }
  if (byte == kCarriageReturn && !afterStrayFeed_) {
    ++linesRead_;
    begun_ = false;
    afterLineEnd_ = true;
    if (linesRead_ == kLines) done_ = true;
    return !done_;
  }
  begun_ = true;
  afterStrayFeed_ = byte == kLineFeed;
  std::string& line = lines_[linesRead_];
  if (line.size() < kKept) line.push_back(static_cast<char>(byte));
  return true;
}

std::string symbolName(std::string line) {
  line.resize(WheelLineReader::kKept, ' ');
  return line;
}

}  // namespace reelix
