// Turns the text written to the console device into utterances for a speech
// facility. A line end ends a piece; pieces written without a line end join
// their line; whatever was written since the game last waited is one
// utterance, handed over when it next waits. Blanks are trimmed and runs of
// blanks squeezed for the ear only: the screen never sees any of this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reelix::speech {

class UtteranceGatherer {
 public:
  // Raw code-page-437 bytes, "\r\n" for a line end, in any split.
  void write(std::string_view cp437Bytes);
  // Everything written since the last call as one UTF-8 utterance, or an empty
  // text when none of it is worth saying.
  std::string takeUtterance();

 private:
  std::vector<std::string> lines_;
  std::string current_;
};

// One line as it should be heard: control codes and the PC's non-breaking
// blank count as blanks, blanks are trimmed at both ends and squeezed to one
// inside, the rest converted to UTF-8.
std::string speakableLine(std::string_view cp437Line);

// The lines of one utterance, empty ones left out. A line that ends in a
// letter or digit is followed by a comma so that a synthesizer pauses there
// (a line end alone makes none); one that ends in a sign ("You now have $")
// runs on into the next with a blank.
std::string joinLines(const std::vector<std::string>& speakableLines);

// An utterance as a person would read it aloud, for a synthesizer that would
// otherwise read the signs: an amount after "$" in words ("$   4.95" is
// "4 dollars and 95 cents", "$  0.10" is "10 cents", "$   0" is "no money",
// the overflowing "$%1000.00" is "1000 dollars"), "#1" is "number 1", and runs
// of blanks are one blank. Everything else is left as it is.
std::string speakableText(std::string_view utf8Utterance);

}  // namespace reelix::speech
