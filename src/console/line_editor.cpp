/*
 * Applies keys one by one to a line and its typing position, which stays between 0 and the text's
 * length; Enter and Ctrl-C change neither, so the caller can still read the line.
 */
#include "console/line_editor.h"

#include "console/text.h"

namespace reelix {

namespace {

constexpr int kLeft = 75;
constexpr int kRight = 77;
constexpr int kHome = 71;
constexpr int kEnd = 79;
constexpr int kDelete = 83;

constexpr int kCtrlC = 3;
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;

}  // namespace

LineEditor::Outcome LineEditor::take(std::string_view key) {
  if (key.size() == 2 && key[0] == '\0') {
    const int scan = static_cast<unsigned char>(key[1]);
    if (scan == kLeft && pos_ > 0)
      --pos_;
    else if (scan == kRight && pos_ < text_.size())
      ++pos_;
    else if (scan == kHome)
      pos_ = 0;
    else if (scan == kEnd)
      pos_ = text_.size();
    else if (scan == kDelete && pos_ < text_.size())
      text_.erase(pos_, 1);
    return Outcome::Editing;
  }
  if (key.size() != 1) return Outcome::Editing;
  const auto c = static_cast<unsigned char>(key[0]);
  if (c == kEnter) return Outcome::Entered;
  if (c == kCtrlC) return Outcome::Break;
  if (c == kBackspace) {
    // With "abc" and position 2, the position first drops to 1, then the b there goes, leaving
    // "ac".
    if (pos_ > 0) text_.erase(--pos_, 1);
  } else if (c == kEscapeCode) {
    clear();
  } else if (c >= 32 || c == kTab) {
    if (text_.size() >= kMaxLine) return Outcome::Refused;
    text_.insert(pos_++, 1, static_cast<char>(c));
  }
  return Outcome::Editing;
}

void LineEditor::clear() {
  text_.clear();
  pos_ = 0;
}

}  // namespace reelix
