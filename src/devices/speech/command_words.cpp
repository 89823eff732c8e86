/*
 * Splits a command line into arguments in one pass over its characters, and builds the closing
 * note from the failure text and drop count the backend has gathered.
 */
#include "devices/speech/command_backend.h"

namespace reelix::speech {

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  // Tracked apart from the word's length, so that '' still yields an empty argument.
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if (ch == ' ' || ch == '\t') {
      if (inWord) words.push_back(std::move(word));
      // A moved-from string has unspecified content, so it is emptied before the next word.
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (ch == '\'') {
      std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return {};
      word.append(line.substr(i + 1, close - i - 1));
      i = close;
    } else if (ch == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) return {};
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
          ++i;
        word += line[i];
      }
    } else if (ch == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else {
      // A backslash that ends the line also lands here and is kept.
      word += ch;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

// The note at the end is the same wherever the command runs.
std::string CommandBackend::note() const {
  std::string text = failure_;
  // With no failure and no drops the note stays empty.
  if (dropped_ > 0) {
    if (!text.empty()) text += "; ";
    text += std::to_string(dropped_) + " utterances were dropped because the speech command \"" +
            name_ + "\" did not keep up";
  }
  return text;
}

}  // namespace reelix::speech
