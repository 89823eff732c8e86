// SPDX-License-Identifier: GPL-2.0-or-later
// For the tests: runs a program in this console and keeps a picture of the
// console's active screen buffer, as the cell calls read it, in a file (80 by
// 25 characters in UTF-8, one line a row, then a line with the cursor's row
// and column and the attribute words of the first rows' cells in hex), renewed
// whenever it changes, the last time once the program has ended. Ends with
// the program's exit status.
// usage: console_picture PICTURE PROGRAM [ARGUMENTS...]
#include <windows.h>
// (after windows.h, which it builds on)
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace {

using reelix::platform::utf8;

std::string picture() {
  HANDLE out =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return {};
  std::vector<CHAR_INFO> cells(80 * 25);
  SMALL_RECT area{0, 0, 79, 24};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const bool read = ::ReadConsoleOutputW(out, cells.data(), {80, 25}, {0, 0}, &area) &&
                    ::GetConsoleScreenBufferInfo(out, &info);
  ::CloseHandle(out);
  if (!read) return {};
  std::string text;
  for (int row = 0; row < 25; ++row) {
    std::wstring line;
    for (int col = 0; col < 80; ++col) line += cells[row * 80 + col].Char.UnicodeChar;
    text += utf8(line) + "\n";
  }
  char cursor[32];
  std::snprintf(cursor, sizeof cursor, "cursor %d %d\n", info.dwCursorPosition.Y + 1,
                info.dwCursorPosition.X + 1);
  text += cursor;
  // The attribute words, row by row, for the colour checks.
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      char word[8];
      std::snprintf(word, sizeof word, "%02x", cells[row * 80 + col].Attributes & 0xff);
      text += word;
    }
    text += "\n";
  }
  return text;
}

void save(const std::wstring& path, const std::string& text) {
  const std::wstring partial = path + L".new";
  if (FILE* f = ::_wfopen(partial.c_str(), L"wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    ::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

}  // namespace

int main() {
  // Ctrl-C is the game's; this one stays to the end (a handler of its own,
  // since ignoring Ctrl-C would be inherited by the game).
  ::SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argc < 3) {
    std::fputs("usage: console_picture PICTURE PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  // The program's command line: everything after the picture's name, as given.
  std::wstring line = ::GetCommandLineW();
  std::wstring rest;
  {
    int seen = 0;
    bool quoted = false;
    std::size_t i = 0;
    for (; i < line.size() && seen < 2; ++i) {
      if (line[i] == L'"') quoted = !quoted;
      if (!quoted && (line[i] == L' ' || line[i] == L'\t')) {
        while (i + 1 < line.size() && (line[i + 1] == L' ' || line[i + 1] == L'\t')) ++i;
        ++seen;
      }
    }
    rest = line.substr(i);
  }
  // A line of the player's own in the console, which must still be there,
  // and none of the game's, once the game has ended.
  DWORD written = 0;
  ::WriteConsoleW(::GetStdHandle(STD_OUTPUT_HANDLE), L"the player was here\r\n", 21, &written,
                  nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, rest.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &process)) {
    std::fprintf(stderr, "console_picture: cannot start the program (%lu)\n", ::GetLastError());
    return 2;
  }
  const std::wstring path = argv[1];
  std::string shown;
  for (;;) {
    const bool ended = ::WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0;
    std::string now = picture();
    if (!now.empty() && now != shown) {
      save(path, now);
      shown = now;
    }
    if (ended) break;
  }
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
