// SPDX-License-Identifier: GPL-2.0-or-later
// The libraries are looked for beside the program first (SDL2.dll ships with
// it), then in the system folder; never in the current folder, which is the
// player's casino.
#include <windows.h>

#include "platform/shared_library.h"
#include "platform/wide_text.h"

namespace reelix::platform {

namespace {

std::string messageOf(DWORD code) {
  wchar_t* text = nullptr;
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n > 0 && text) {
    int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
    if (bytes > 0)
      ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), bytes, nullptr,
                            nullptr);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
      out.pop_back();
  }
  if (text) ::LocalFree(text);
  if (out.empty()) out = "error " + std::to_string(code);
  return out;
}

}  // namespace

void* loadLibrary(const std::string& name, std::string& error) {
  HMODULE module =
      ::LoadLibraryExW(wide(name).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                           LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!module) error = name + " cannot be loaded (" + messageOf(::GetLastError()) + ")";
  return reinterpret_cast<void*>(module);
}

void* loadedLibrary(const std::string& name) {
  return reinterpret_cast<void*>(::GetModuleHandleW(wide(name).c_str()));
}

void* librarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

const char* sdlLibraryName() {
  return "SDL2.dll";
}

// Nothing prints to standard error by itself here: it is the console window,
// and SDL's Windows drivers write their notes to the debugger.
QuietStderr::QuietStderr() = default;
QuietStderr::~QuietStderr() = default;

}  // namespace reelix::platform
