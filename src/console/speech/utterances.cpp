/*
 * Turns raw CP437 output into one UTF-8 utterance. write splits the bytes into lines, and
 * takeUtterance cleans them, joins them and empties the gatherer, so text is handed out once. An
 * unfinished last line, such as a prompt, is included.
 */
#include "console/speech/utterances.h"

#include <cstdint>

#include "console/cp437.h"

namespace reelix::speech {

void UtteranceGatherer::write(std::string_view cp437Bytes) {
  for (char ch : cp437Bytes) {
    if (ch == '\n') {
      lines_.push_back(std::move(current_));
      current_.clear();
    } else if (ch != '\r') {
      current_ += ch;
    }
  }
}

std::string UtteranceGatherer::takeUtterance() {
  std::vector<std::string> spoken;
  spoken.reserve(lines_.size() + 1);
  for (const auto& line : lines_) spoken.push_back(speakableLine(line));
  if (!current_.empty()) spoken.push_back(speakableLine(current_));
  lines_.clear();
  current_.clear();
  return joinLines(spoken);
}

namespace {

bool isBlank(std::uint8_t code) {
  return code <= 0x20 || code == 0x7F || code == 0xFF;
}

bool isAsciiAlnum(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

}  // namespace

std::string speakableLine(std::string_view cp437Line) {
  std::string out;
  bool blankPending = false;
  for (char ch : cp437Line) {
    auto code = static_cast<std::uint8_t>(ch);
    if (isBlank(code)) {
      // Leading blanks are dropped here and trailing ones are not written out: "  A   B " becomes
      // "A B".
      blankPending = !out.empty();
      continue;
    }
    if (blankPending) out += ' ';
    blankPending = false;
    out += cp437::utf8(code);
  }
  return out;
}

std::string joinLines(const std::vector<std::string>& speakableLines) {
  std::string out;
  for (const auto& line : speakableLines) {
    if (line.empty()) continue;
    // A comma makes a pause where a line ends without punctuation: "Score" and "10" give "Score,
    // 10", but "Ready?" and "Yes" give "Ready? Yes".
    if (!out.empty()) out += isAsciiAlnum(out.back()) ? ", " : " ";
    out += line;
  }
  return out;
}

}  // namespace reelix::speech
