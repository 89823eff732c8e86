// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/wide_text.h"

#include <windows.h>

namespace reelix::platform {

std::wstring wide(const std::string& text) {
  std::wstring out;
  // The first call, given no buffer, only measures. Passing the length leaves the terminator out
  // of the count.
  int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // The call gives 0 for an empty text as well as on failure.
  if (n <= 0) return out;
  out.resize(static_cast<std::size_t>(n));
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string utf8(const std::wstring& text) {
  std::string out;
  // Measured in bytes, since one UTF-16 unit can take up to three in UTF-8.
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<std::size_t>(n));
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

}  // namespace reelix::platform
