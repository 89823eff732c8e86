/*
 * Feeds keys to a line editor one at a time and checks the text, the typing position and the
 * outcome. The edits come from a table, with a fresh editor for each case; a second test covers
 * the length limit and Ctrl+C.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reelix {
namespace {

// The explicit length keeps the leading zero byte, which would otherwise end the string at once.
const std::string kLeft("\0K", 2), kHome("\0G", 2), kEnd("\0O", 2), kDel("\0S", 2);

struct EditCase {
  const char* name;
  std::vector<std::string> keys;
  std::string text;
  std::size_t position;
};

TEST(LineEditor, EditsAtTheTypingPositionUntilEnter) {
  const EditCase cases[] = {
      {"nothing typed", {}, "", 0},
      {"plain", {"5", "0"}, "50", 2},
      {"backspace", {"1", "2", "\b", "3"}, "13", 2},
      {"escape erases", {"9", "9", "\x1b", "7"}, "7", 1},
      {"left arrow inserts", {"1", "3", kLeft, "2"}, "123", 2},
      {"home, delete and end", {"a", "b", "c", kHome, kDel, kEnd, "d"}, "bcd", 3},
      {"a tab is typed, other control keys are not", {"\t", "\x01", "x"}, "\tx", 2},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditor editor;
    // Ignored keys report Editing too. For the left arrow case, "13" at 2 moves to 1, and "2" goes
    // in there, giving "123" at 2.
    for (const std::string& key : c.keys) EXPECT_EQ(editor.take(key), LineEditor::Outcome::Editing);
    EXPECT_EQ(editor.text(), c.text);
    EXPECT_EQ(editor.position(), c.position);
    EXPECT_EQ(editor.take("\r"), LineEditor::Outcome::Entered);
    // Enter keeps the whole line even when the position is not at its end.
    EXPECT_EQ(editor.text(), c.text);
  }
}

TEST(LineEditor, RefusesPastTheLimitAndBreaksOnCtrlC) {
  LineEditor editor;
  for (std::size_t i = 0; i < LineEditor::kMaxLine; ++i) editor.take("7");
  EXPECT_EQ(editor.take("8"), LineEditor::Outcome::Refused);
  EXPECT_EQ(editor.text(), std::string(255, '7'));
  // Editing goes on at the limit.
  EXPECT_EQ(editor.take("\b"), LineEditor::Outcome::Editing);
  EXPECT_EQ(editor.take("8"), LineEditor::Outcome::Editing);
  EXPECT_EQ(editor.text().back(), '8');
  EXPECT_EQ(editor.take("\x03"), LineEditor::Outcome::Break);
}

}  // namespace
}  // namespace reelix
