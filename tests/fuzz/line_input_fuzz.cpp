// The line-input item rules and the text-to-number conversion on arbitrary
// text: no crash, no undefined behaviour, and the properties the game relies on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/text.h"

namespace {

bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // textToNumber: never NaN; a character that cannot continue a number, or
  // blanks in front, change nothing.
  const double n = reelix::textToNumber(text);
  if (std::isnan(n)) std::abort();
  if (!same(reelix::textToNumber(text + "!"), n)) std::abort();
  if (!same(reelix::textToNumber(" \t" + text), n)) std::abort();
  // A plain run of up to 15 digits is that number.
  if (size > 0 && size <= 15 && text.find_first_not_of("0123456789") == std::string::npos &&
      n != std::strtod(text.c_str(), nullptr))
    std::abort();

  // inputItem: what it takes is part of the line; an unquoted item reads as
  // itself when typed again; a line with neither comma nor quote is always taken.
  const auto item = reelix::inputItem(text);
  const std::size_t start = text.find_first_not_of(" \t\n");
  const bool quoted = start != std::string::npos && text[start] == '"';
  if (item) {
    if (item->size() > size || text.find(*item) == std::string::npos) std::abort();
    if (!quoted) {
      if (item->find(',') != std::string::npos) std::abort();
      const auto again = reelix::inputItem(*item);
      if (!again || *again != *item) std::abort();
    } else if (item->find('"') != std::string::npos) {
      std::abort();
    }
  } else if (text.find(',') == std::string::npos && text.find('"') == std::string::npos) {
    std::abort();
  }
  return 0;
}
