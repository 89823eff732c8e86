/*
 * Converts numbers to and from text and cuts strings, all in functions that share no state.
 * formatNumber reads the '#' pattern, has the digits rounded as one whole number and then puts the
 * point back in; textToNumber takes the longest number at the start of its text and gives 0 when
 * there is none. Positions in strings count from 1, and counts that are negative or too large are
 * brought into range instead of failing.
 */
#include "console/text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace reelix {
namespace {

__extension__ typedef unsigned __int128 Wide;

struct Pattern {
  int before = 0;
  int after = -1;  // -1: no point
};

// Reads '#' places, then a point and its places, and ignores the rest: "###.##" gives 3 and 2,
// "##" gives 2 and -1.
Pattern parsePattern(std::string_view p) {
  Pattern out;
  std::size_t i = 0;
  while (i < p.size() && p[i] == '#') ++out.before, ++i;
  if (i < p.size() && p[i] == '.') {
    out.after = 0;
    ++i;
    while (i < p.size() && p[i] == '#') ++out.after, ++i;
  }
  return out;
}

// The magnitude of v brought to `decimals` places by its exact binary value: a
// first dropped digit of 5 or more raises the magnitude. Returns the digits of
// the rounded magnitude times 10^decimals.
std::string roundedDigits(double magnitude, int decimals) {
  int exponent = 0;
  double mantissa = std::frexp(magnitude, &exponent);  // magnitude = mantissa * 2^exponent
  if (magnitude == 0) return "0";
  if (exponent <= 53) {
    // magnitude = m * 2^-k with m < 2^53 an integer.
    auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    // The value is m / 2^k, so after scaling, the low k bits of the product are the part to be
    // dropped.
    int k = 53 - exponent;
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // m * scale < 2^53 * 100 < 2^60.
    Wide product = static_cast<Wide>(m) * scale;
    Wide q = 0, rem = product;
    bool roundUp = false;
    // The product is below 2^60, so from k = 120 on the result is 0 anyway, and a shift of 128 or
    // more would be undefined.
    if (k < 120) {
      q = product >> k;
      rem = product - (q << k);
      // Tests the highest dropped bit, which stands for one half. For 0.125 at 2 places the scaled
      // value is 12.5, the bit is set and 12 becomes 13. 1.005 is stored slightly below its name,
      // so it gives 100.
      roundUp = k > 0 && (rem >> (k - 1)) != 0;
    }
    if (roundUp) ++q;
    std::string digits;
    if (q == 0) return "0";
    while (q > 0) {
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(q % 10)));
      q /= 10;
    }
    return digits;
  }
  // A whole number too large for the fast path: its decimal digits are exact.
  // (printf's fixed form is exact in both C libraries we build with; not every
  // standard library has the floating-point std::to_chars yet.)
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%.0f", magnitude);
  std::string digits(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  digits.append(static_cast<std::size_t>(decimals), '0');
  return digits;
}

}  // namespace

std::string formatNumber(std::string_view pattern, double value) {
  Pattern p = parsePattern(pattern);
  int decimals = p.after < 0 ? 0 : p.after;
  // Infinities and NaN become a huge finite number, whose 301 digits still fit the buffer in
  // roundedDigits.
  if (!std::isfinite(value)) value = std::signbit(value) ? -1e300 : 1e300;
  bool negative = std::signbit(value) && value != 0;
  std::string digits = roundedDigits(std::fabs(value), decimals);
  // Makes sure one digit is left before the point: 0.05 at 2 places arrives as "5" and becomes
  // "005", which splits into "0" and "05".
  if (static_cast<int>(digits.size()) <= decimals)
    digits.insert(0, static_cast<std::size_t>(decimals + 1 - digits.size()), '0');
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
  std::string fraction = digits.substr(digits.size() - static_cast<std::size_t>(decimals));
  if (whole == "0") whole.clear();

  int needed = static_cast<int>(whole.size()) + (negative ? 1 : 0);
  std::string out;
  if (needed <= p.before) {
    std::string field = (negative ? "-" : "") + (whole.empty() ? std::string("0") : whole);
    if (static_cast<int>(field.size()) < p.before)
      out.assign(static_cast<std::size_t>(p.before) - field.size(), ' ');
    out += field;
  } else {
    // A number too wide for its field is written in full behind a '%': in "###", 1234 gives
    // "%1234" and -123 gives "%-123", as the sign takes a place.
    out = "%";
    if (negative) out += '-';
    out += whole;
  }
  if (p.after >= 0) {
    out += '.';
    out += fraction;
  }
  return out;
}

double textToNumber(std::string_view text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  // At most 128 characters are looked at, counted after the leading blanks but with inner ones
  // included.
  text = text.substr(i, 128);

  // Gather the characters of the number with the blanks left out.
  std::string s;
  s.reserve(text.size());
  // Blanks inside a number do not end it: "1 2 3" reads as 123.
  for (char c : text)
    if (!isBlank(c)) s += c;

  // A '&' starts a hexadecimal number with H, an octal one with O or no letter: "&HFF" is 255 and
  // "&17" is 15. Reading stops at the first digit outside the base, so "&18" is 1.
  if (!s.empty() && s[0] == '&') {
    int base = 8;
    std::size_t j = 1;
    if (j < s.size() && (s[j] == 'H' || s[j] == 'h')) {
      base = 16;
      ++j;
    } else if (j < s.size() && (s[j] == 'O' || s[j] == 'o')) {
      ++j;
    }
    double v = 0;
    for (; j < s.size(); ++j) {
      char c = s[j];
      int d = -1;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      if (d < 0 || d >= base) break;
      v = v * base + d;
    }
    return v;
  }

  std::string number;
  std::size_t j = 0;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) number += s[j++];
  bool digits = false, point = false;
  for (; j < s.size(); ++j) {
    char c = s[j];
    if (c >= '0' && c <= '9') {
      number += c;
      digits = true;
    } else if (c == '.' && !point) {
      number += c;
      point = true;
    } else {
      break;
    }
  }
  // A lone sign or point is not a number.
  if (!digits) return 0;
  if (j < s.size() && (s[j] == 'E' || s[j] == 'e' || s[j] == 'D' || s[j] == 'd')) {
    std::size_t k = j + 1;
    // D is written as 'e' because strtod does not know it as an exponent: "1.5D2" gives 150.
    std::string exp = "e";
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) exp += s[k++];
    bool expDigits = false;
    for (; k < s.size() && s[k] >= '0' && s[k] <= '9'; ++k) {
      exp += s[k];
      expDigits = true;
    }
    // An exponent without digits is dropped, so "3E+" reads as 3.
    if (expDigits) number += exp;
  }
  return std::strtod(number.c_str(), nullptr);
}

std::string numberToText(std::int16_t value) {
  // Widened before the sign is turned, so -32768 has a positive counterpart. A space holds the
  // sign's place for 0 and up: 5 gives " 5".
  std::string digits = std::to_string(value < 0 ? -static_cast<int>(value) : value);
  return (value < 0 ? "-" : " ") + digits;
}

std::string charOf(int code) {
  return std::string(1, static_cast<char>(code & 0xFF));
}

int codeOf(std::string_view text) {
  // Going through unsigned char keeps bytes above 127 positive, at 128 to 255.
  return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

std::string leftPart(std::string_view text, int n) {
  return std::string(text.substr(0, static_cast<std::size_t>(n < 0 ? 0 : n)));
}

std::string rightPart(std::string_view text, int n) {
  std::size_t k = static_cast<std::size_t>(n < 0 ? 0 : n);
  // The first test also keeps the subtraction from wrapping below zero.
  return std::string(k >= text.size() ? text : text.substr(text.size() - k));
}

std::string midPart(std::string_view text, int start, int n) {
  if (start < 1 || static_cast<std::size_t>(start) > text.size()) return {};
  return std::string(
      text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n < 0 ? 0 : n)));
}

double basicFloor(double value) {
  return std::floor(value);
}

// Takes the line as a single item, or returns nothing when it holds more than one. A comma counts
// as text inside quotes alone: "A,B" in quotes is accepted, and without them refused. After a
// closing quote only spaces may follow, while a missing one is forgiven. An empty line is an empty
// item, not a refusal.
std::optional<std::string> inputItem(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
  line = line.substr(i);
  if (!line.empty() && line[0] == '"') {
    std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return std::string(line.substr(1));
    std::string_view rest = line.substr(close + 1);
    for (char c : rest)
      if (c != ' ') return std::nullopt;
    return std::string(line.substr(1, close - 1));
  }
  std::size_t comma = line.find(',');
  if (comma != std::string_view::npos) return std::nullopt;
  std::size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ') --end;
  return std::string(line.substr(0, end));
}

}  // namespace reelix
