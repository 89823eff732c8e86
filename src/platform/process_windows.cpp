// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include <string>

#include "platform/process.h"

namespace reelix::platform {

std::filesystem::path programPath() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      return std::filesystem::path(name);
    }
    name.resize(name.size() * 2);
  }
}

// Such a write fails with an error here anyway.
void ignoreBrokenPipes() {}

}  // namespace reelix::platform
