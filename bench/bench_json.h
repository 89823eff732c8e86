// One JSON object on standard output, for bench.py: figures as they are added,
// numbers and strings only, in the order given.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace reelix::bench {

class JsonOut {
 public:
  void number(std::string_view key, double v) {
    field(key, std::isfinite(v) ? format(v) : std::string("null"));
  }
  void text(std::string_view key, std::string_view v) {
    std::string s = "\"";
    for (char c : v) {
      if (c == '"' || c == '\\') s += '\\';
      if (static_cast<unsigned char>(c) >= 0x20) s += c;
    }
    field(key, s + "\"");
  }
  void numbers(std::string_view key, const std::vector<double>& vs) {
    std::string s = "[";
    for (std::size_t i = 0; i < vs.size(); ++i) s += (i ? "," : "") + format(vs[i]);
    field(key, s + "]");
  }
  void print(std::FILE* out = stdout) const { std::fprintf(out, "{%s}\n", body_.c_str()); }

 private:
  static std::string format(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
  }
  void field(std::string_view key, const std::string& value) {
    if (!body_.empty()) body_ += ", ";
    body_ += "\"" + std::string(key) + "\": " + value;
  }
  std::string body_;
};

}  // namespace reelix::bench
