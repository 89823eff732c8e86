/*
 * Raw console bytes are gathered into lines, and takeUtterance cleans each line, converts it to
 * UTF-8 and joins them all into one utterance. The gatherer's two members are the only state kept
 * between calls; the other functions depend on their arguments alone. speakableText is a separate
 * step on UTF-8 text that puts money amounts and "#" numbers into words. takeUtterance does not
 * apply it, so a caller that wants the words has to.
 */
#include "devices/speech/utterances.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "console/cp437.h"

namespace reelix::speech {

void UtteranceGatherer::write(std::string_view cp437Bytes) {
  for (char ch : cp437Bytes) {
    if (ch == '\n') {
      lines_.push_back(std::move(current_));
      // A moved-from string has an unspecified value, so it is cleared before more bytes are
      // appended.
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
  // A line still open is spoken as well and then cleared, so text written later to the same line
  // belongs to the next utterance.
  if (!current_.empty()) spoken.push_back(speakableLine(current_));
  lines_.clear();
  current_.clear();
  return joinLines(spoken);
}

namespace {

bool isBlank(std::uint8_t code) {
  return code <= 0x20 || code == 0x7F || code == 0xFF;
}

bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

bool isAsciiAlnum(char ch) {
  return isDigit(ch) || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

bool isSpace(char ch) {
  return ch == ' ' || ch == '\t';
}

// Zeros alone give an empty text, which moneyAt takes as "no such part"; "007" gives "7". Amounts
// stay text throughout, so a long one cannot overflow.
std::string withoutLeadingZeros(std::string_view digits) {
  std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string() : std::string(digits.substr(first));
}

std::string counted(const std::string& number, const char* one, const char* many) {
  return number + " " + (number == "1" ? one : many);
}

// An amount as the money formats write it, from text[at] (just after the
// "$"): blanks, an optional "%" (too wide for its field), an optional minus,
// whole dollars, and optionally a point with one or two digits of cents. On a
// match, the amount in words and where it ends.
std::optional<std::pair<std::string, std::size_t>> moneyAt(std::string_view text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i < text.size() && text[i] == '%') ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  std::size_t wholeStart = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  // At least one whole digit is required, so "$.50" stays as written.
  if (i == wholeStart) return std::nullopt;
  std::string dollars = withoutLeadingZeros(text.substr(wholeStart, i - wholeStart));
  std::string cents;
  // A point with no digit behind it is left for the sentence: "$5." ends the amount before the
  // full stop.
  if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1])) {
    std::size_t centsStart = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i - centsStart > 2) return std::nullopt;
    std::string two(text.substr(centsStart, i - centsStart));
    // A single digit means tenths: "$1.5" has 50 cents, while "$1.05" has 5.
    if (two.size() == 1) two += '0';
    cents = withoutLeadingZeros(two);
  }
  // "$5a" or "$1.5.3" is no amount of money.
  if (i < text.size() &&
      (isAsciiAlnum(text[i]) || (text[i] == '.' && i + 1 < text.size() && isDigit(text[i + 1]))))
    return std::nullopt;

  std::string words;
  // Zero is settled before the sign is looked at, so "$-0.00" is also "no money".
  if (dollars.empty() && cents.empty()) {
    words = "no money";
  } else {
    if (negative) words = "minus ";
    if (!dollars.empty()) words += counted(dollars, "dollar", "dollars");
    if (!dollars.empty() && !cents.empty()) words += " and ";
    if (!cents.empty()) words += counted(cents, "cent", "cents");
  }
  return std::pair{words, i};
}

}  // namespace

std::string speakableLine(std::string_view cp437Line) {
  std::string out;
  bool blankPending = false;
  for (char ch : cp437Line) {
    auto code = static_cast<std::uint8_t>(ch);
    if (isBlank(code)) {
      // A run of blanks is only remembered here and written before the next visible character,
      // which drops blanks at both ends.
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
    // Anything beyond ASCII ends in a UTF-8 byte that is no letter or digit here, so such a line
    // gets just a blank.
    if (!out.empty()) out += isAsciiAlnum(out.back()) ? ", " : " ";
    out += line;
  }
  return out;
}

std::string speakableText(std::string_view utf8Utterance) {
  std::string_view text = utf8Utterance;
  std::string out;
  // Words put in for a sign stand apart from what comes before them.
  auto word = [&](const std::string& w) {
    if (!out.empty() && out.back() != ' ') out += ' ';
    out += w;
  };
  for (std::size_t i = 0; i < text.size();) {
    char ch = text[i];
    if (isSpace(ch)) {
      while (i < text.size() && isSpace(text[i])) ++i;
      if (!out.empty() && i < text.size()) out += ' ';
      continue;
    }
    if (ch == '$') {
      // Without a match the "$" is copied like any other character.
      if (auto money = moneyAt(text, i + 1)) {
        word(money->first);
        i = money->second;
        continue;
      }
    } else if (ch == '#' && i + 1 < text.size() && isDigit(text[i + 1])) {
      // Only the sign is replaced; the digits are copied by the next turns of the loop, so "#12"
      // becomes "number 12".
      word("number ");
      ++i;
      continue;
    }
    out += ch;
    ++i;
  }
  return out;
}

}  // namespace reelix::speech
