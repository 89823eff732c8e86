// The line input's editing: the keys of one line taken one at a time, with
// the typing position, before the line is shown and its item read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reelix {

class LineEditor {
 public:
  // The longest line the player can type.
  static constexpr std::size_t kMaxLine = 255;

  enum class Outcome {
    Editing,  // the key was taken (or ignored); the line goes on
    Refused,  // the key would make the line too long: answered with a beep
    Entered,  // Enter: the line is done
    Break,    // Ctrl-C
  };

  // Takes one PC key: a character, or code 0 and a scan code. Backspace removes
  // the character before the typing position, Escape erases the line, the
  // arrows, Home and End move along it and Del removes the character at it;
  // a printable character or a tab is inserted there.
  Outcome take(std::string_view key);

  const std::string& text() const { return text_; }
  std::size_t position() const { return pos_; }
  void clear();

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace reelix
