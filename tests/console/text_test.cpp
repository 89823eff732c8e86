/*
 * Pins down the text and number conversions of the console layer with tables of input and expected
 * result. One direction formats numbers into fixed-width patterns or plain text, the other reads
 * numbers and typed items back out of text. The functions are called directly and share no state,
 * so each row stands alone and the edge cases of rounding, overflow and odd input can be read off
 * the tables.
 */
#include "console/text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace reelix {
namespace {

struct FormatCase {
  const char* pattern;
  double value;
  const char* expected;
};

TEST(FormatNumber, PatternsOfTheGame) {
  // The pattern's length is the field width. 999.996 rounds to 1000.00, seven characters for a
  // field of six, so it is printed in full behind a %. Halves go away from zero (0.125 gives
  // 0.13), and a tiny negative value keeps its sign as -0.00.
  const FormatCase cases[] = {
      {"###.##", 0, "  0.00"},
      {"###.##", 0.5, "  0.50"},
      {"###.##", 5, "  5.00"},
      {"###.##", 12.5, " 12.50"},
      {"###.##", 500, "500.00"},
      {"###.##", 999.996, "%1000.00"},
      {"###.##", 1234.5, "%1234.50"},
      {"###.##", -0.1, " -0.10"},
      {"###.##", -0.0000001, " -0.00"},
      {"###.##", -12.25, "-12.25"},
      {"###.##", -123.45, "%-123.45"},
      {"###", 0, "  0"},
      {"###", 7, "  7"},
      {"###", 2.5, "  3"},
      {"###", -7, " -7"},
      {"###.##", 0.125, "  0.13"},
      {"###.##", 400, "400.00"},
      {"###.##", 0.7f, "  0.70"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatNumber(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
}

TEST(FormatNumber, SinglePrecisionAmountsRoundByTheirExactValue) {
  // 0.05f is a little above 0.05; 0.15f a little below 0.15.
  EXPECT_EQ(formatNumber("###.##", 0.05f), "  0.05");
  // 0.015f lies a little below 0.015, so it rounds down; rounding the decimal 0.015 would give
  // 0.02.
  EXPECT_EQ(formatNumber("###.##", 0.015f), "  0.01");
  EXPECT_EQ(formatNumber("###.##", 499.999f), "500.00");
  // Forty steps of 0.05f should use up 2 exactly, but the rounding of each step leaves a small
  // positive rest, which must still print as zero.
  float residue = 2.0f;
  for (int i = 0; i < 40; ++i) residue -= 0.05f;
  EXPECT_GT(residue, 0.0f);
  EXPECT_EQ(formatNumber("###.##", residue), "  0.00");
}

TEST(TextToNumber, LeadingNumberOfText) {
  // Blanks inside a number are skipped, D works as an exponent letter like E, and &H reads hex
  // while &O or a bare & reads octal: &17 is 8 + 7 = 15.
  const std::pair<const char*, double> cases[] = {
      {"12abc", 12}, {"", 0},          {" 5", 5},    {"1 000", 1000}, {"$5", 0},
      {"-3", -3},    {"14:05:33", 14}, {"07", 7},    {"2.5", 2.5},    {"1e2", 100},
      {"1D-1", 0.1}, {"&H1F", 31},     {"&O17", 15}, {"&17", 15},     {"\t\r\n 8", 8},
      {".5", 0.5},   {"1.2.3", 1.2},   {"-", 0},     {"1e", 1},       {"499.999", 499.999},
  };
  for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(textToNumber(text), expected) << text;
}

TEST(TextToNumber, LooksAtMostAtTheFirst128Characters) {
  // With 127 ones in front, only the first 9 falls within the 128 characters, so the expected
  // value is 127 ones and one 9.
  std::string longText(127, '1');
  longText += "99999";
  EXPECT_DOUBLE_EQ(textToNumber(longText), std::stod(std::string(128, '1').replace(127, 1, "9")));
  EXPECT_TRUE(std::isinf(textToNumber("1e999999")));
  // Leading blanks do not use up the limit, but blanks after the first digit do: below, the 5
  // comes too late to make 75.
  EXPECT_DOUBLE_EQ(textToNumber(std::string(100000, ' ') + "4"), 4);
  EXPECT_DOUBLE_EQ(textToNumber("7" + std::string(200, ' ') + "5"), 7);
}

TEST(NumberText, IntegersAndPieces) {
  // A number that is not negative keeps a blank where the minus would stand.
  EXPECT_EQ(numberToText(3), " 3");
  EXPECT_EQ(numberToText(12), " 12");
  EXPECT_EQ(numberToText(0), " 0");
  EXPECT_EQ(numberToText(-5), "-5");
  EXPECT_EQ(numberToText(-32768), "-32768");
  EXPECT_EQ(leftPart("abc", 5), "abc");
  EXPECT_EQ(rightPart("abc", 2), "bc");
  // Positions count from 1, so 4 is the first digit after the colon.
  EXPECT_EQ(midPart("17:05:33", 4, 2), "05");
  EXPECT_EQ(midPart("abc", 3, 5), "c");
  // The explicit length keeps the leading NUL, which would otherwise end the literal at once.
  EXPECT_EQ(codeOf(std::string("\0H", 2)), 0);
  EXPECT_EQ(basicFloor(-0.5), -1);
}

TEST(InputItem, QuotesCommasAndBlanks) {
  EXPECT_EQ(inputItem("50"), "50");
  EXPECT_EQ(inputItem(""), "");
  EXPECT_EQ(inputItem("  \t12  "), "12");
  EXPECT_EQ(inputItem("\"a, b\""), "a, b");
  EXPECT_EQ(inputItem("\"open"), "open");
  EXPECT_EQ(inputItem("\"x\"  "), "x");
  // A comma outside quotes, or text after the closing quote, refuses the whole item instead of
  // cutting it short.
  EXPECT_EQ(inputItem("1,5"), std::nullopt);
  EXPECT_EQ(inputItem("\"x\"y"), std::nullopt);
  EXPECT_EQ(inputItem("\"x\","), std::nullopt);
}

}  // namespace
}  // namespace reelix
