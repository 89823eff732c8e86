// Text and number services of the console layer: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reelix {

// The number laid out by a pattern such as "###.##" or "###".
std::string formatNumber(std::string_view pattern, double value);
// The number at the start of a text; 0 when there is none.
double textToNumber(std::string_view text);
// " 5", " 0", "-5".
std::string numberToText(std::int16_t value);
std::string charOf(int code);
int codeOf(std::string_view text);
// The code of the Escape key, as codeOf gives it.
inline constexpr int kEscapeCode = 27;
std::string leftPart(std::string_view text, int n);
std::string rightPart(std::string_view text, int n);
std::string midPart(std::string_view text, int start, int n);
double basicFloor(double value);

// What a typed line yields as one input item: nothing when the line holds more
// than one item and must be typed again.
std::optional<std::string> inputItem(std::string_view line);

}  // namespace reelix
