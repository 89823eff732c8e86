// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/visit_options.h"

#include <string_view>

namespace reelix {

VisitOptions readVisitOptions(int argc, const char* const* argv) {
  VisitOptions o;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view a(argv[i]);
    std::string* value = a == "--record"   ? &o.record
                         : a == "--replay" ? &o.replay
                         : a == "--cast"   ? &o.cast
                                           : nullptr;
    // Arguments not known here are passed over without an error, left for others to judge.
    if (value == nullptr) continue;
    // An empty name is refused because an empty field means that the option was not given. A name
    // starting with dashes is taken as it is: "--record --replay" records to a file called
    // "--replay".
    if (i + 1 >= argc || argv[i + 1] == nullptr || std::string_view(argv[i + 1]).empty()) {
      o.error = std::string(a) + " needs a file name";
      return o;
    }
    *value = argv[++i];
  }
  if (!o.record.empty() && !o.replay.empty())
    o.error = "--record and --replay cannot be given together";
  else if (!o.cast.empty() && o.replay.empty())
    o.error = "--cast writes a recording given with --replay";
  return o;
}

}  // namespace reelix
