/*
 * Checks that text from outside, such as a folder name, can be printed in a note without its
 * control bytes acting on the terminal.
 */
#include "app/note_text.h"

#include <gtest/gtest.h>

namespace reelix {
namespace {

TEST(PrintableNote, ControlBytesFromOutsideAreWrittenOut) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // ESC becomes \e and other control bytes two hex digits. A C1 control is shown as one code
  // though UTF-8 takes two bytes for it, while malformed bytes are written out singly.
  const Case cases[] = {
      {"plain text stays", "File not found in opening /home/ann/sltwheel.dat",
       "File not found in opening /home/ann/sltwheel.dat"},
      {"a folder that sets the title and clears the screen",
       "in /tmp/x\x1b]2;PWNED\a\x1b[41m\x1b[2J/sltwheel.dat",
       "in /tmp/x\\e]2;PWNED\\x07\\e[41m\\e[2J/sltwheel.dat"},
      {"line ends, tabs and DEL", "a\r\nb\tc\x7f", "a\\x0d\\x0ab\\x09c\\x7f"},
      {"a backslash stays", "sed 's/$/\\r/'", "sed 's/$/\\r/'"},
      {"UTF-8 letters stay", "caf\xc3\xa9 \xe2\x96\x92", "caf\xc3\xa9 \xe2\x96\x92"},
      {"a C1 control in UTF-8 (CSI)",
       "x\xc2\x9b"
       "2J",
       "x\\x9b2J"},
      {"bytes that are not UTF-8", "\x9b\xff\xc3(", "\\x9b\\xff\\xc3("},
      {"an overlong ESC", "\xc0\x9b", "\\xc0\\x9b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printableNote(c.text), c.shown);
  }
}

}  // namespace
}  // namespace reelix
