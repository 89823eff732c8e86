// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/wincon/wincon_host.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "console/pc_clock.h"

namespace reelix {

namespace {

// What the console's control handler, on a thread of its own, tells the game.
std::atomic<int> breaksPending{0};
// The handler sets hungUp and checkHangUp reads it; restore sets gameGone, for which the handler
// waits.
std::atomic<bool> hungUp{false};
std::atomic<bool> gameGone{false};
// Wakes sleepUntil from the handler's thread. It may be null, so its users test it first.
HANDLE wakeEvent = nullptr;

// Runs on the system's thread beside the game, so it touches only the atomics and the event, and
// leaves keys and console to the game's thread. TRUE keeps the default handler from ending the
// process.
BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // The game's Break: Ctrl-C as a key, in its turn among the others.
      breaksPending.fetch_add(1);
      if (wakeEvent) ::SetEvent(wakeEvent);
      return TRUE;
    default:
      // The window is closing, or the player logs off: the game ends as on a
      // hang-up, and the console is given back before the process goes.
      hungUp = true;
      if (wakeEvent) ::SetEvent(wakeEvent);
      // The process may end once this returns, so it waits for restore, at most 200 times 10 ms,
      // about two seconds.
      for (int i = 0; i < 200 && !gameGone; ++i) ::Sleep(10);
      return FALSE;
  }
}

}  // namespace

// The console's handles, and the input mode and cursor that restore puts back. Nothing here closes
// itself: open closes by hand when it fails, restore does it later. size is what fitBuffer last
// asked for.
struct WinConsoleHost::Handles {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE playerOutput = INVALID_HANDLE_VALUE;
  HANDLE ours = INVALID_HANDLE_VALUE;
  DWORD inputMode = 0;
  CONSOLE_CURSOR_INFO playerCursor{};
  COORD size{80, 25};
};

std::unique_ptr<WinConsoleHost> WinConsoleHost::open(std::string& error) {
  auto h = std::make_unique<Handles>();
  // The console itself, even when standard input or output is redirected.
  h->input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  h->playerOutput =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  // GetConsoleMode also saves the mode for restore, so it has to run before the constructor
  // changes it.
  if (h->input == INVALID_HANDLE_VALUE || h->playerOutput == INVALID_HANDLE_VALUE ||
      !::GetConsoleMode(h->input, &h->inputMode)) {
    if (h->input != INVALID_HANDLE_VALUE) ::CloseHandle(h->input);
    if (h->playerOutput != INVALID_HANDLE_VALUE) ::CloseHandle(h->playerOutput);
    error = "there is no console to play in";
    return nullptr;
  }
  ::GetConsoleCursorInfo(h->playerOutput, &h->playerCursor);
  // A screen buffer of the game's own: the player's, with what it shows,
  // comes back untouched at the end.
  h->ours =
      ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (h->ours == INVALID_HANDLE_VALUE) {
    ::CloseHandle(h->input);
    ::CloseHandle(h->playerOutput);
    error = "the console gives no screen buffer to play in";
    return nullptr;
  }
  return std::unique_ptr<WinConsoleHost>(new WinConsoleHost(std::move(h)));
}

WinConsoleHost::WinConsoleHost(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {
  DWORD mode = 0;
  // The call succeeds only on a console handle, so this is true when neither standard input nor
  // output is redirected; the mode itself is not used.
  interactive_ = ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) &&
                 ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode);
  // Resets itself after one wait and starts unset. It is made before the handler is installed, so
  // the handler's first call can already use it.
  wakeEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Ctrl-C comes to the handler even when the game's parent ignores it (that
  // is inherited): it is the game's Break.
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::SetConsoleCtrlHandler(onControl, TRUE);
  // Keys one by one, Ctrl-C among them (processed input off), resizes
  // reported, no mouse selection over the game.
  ::SetConsoleMode(handles_->input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  ::SetConsoleMode(handles_->ours, ENABLE_PROCESSED_OUTPUT);
  ::SetConsoleActiveScreenBuffer(handles_->ours);
  fitBuffer();
}

WinConsoleHost::~WinConsoleHost() {
  restore();
}

void WinConsoleHost::restore() {
  // A second run would use closed handles; draw tests the same flag.
  if (restored_) return;
  restored_ = true;
  ::SetConsoleActiveScreenBuffer(handles_->playerOutput);
  ::SetConsoleCursorInfo(handles_->playerOutput, &handles_->playerCursor);
  ::SetConsoleMode(handles_->input, handles_->inputMode);
  ::FlushConsoleInputBuffer(handles_->input);
  ::CloseHandle(handles_->ours);
  ::CloseHandle(handles_->input);
  ::CloseHandle(handles_->playerOutput);
  ::SetConsoleCtrlHandler(onControl, FALSE);
  // Comes last, because it lets a waiting handler return and the process end.
  gameGone = true;
}

void WinConsoleHost::fitBuffer() {
  // The buffer as large as the window shows, and never smaller than the
  // game's 80 by 25: the picture stands at its top left.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  SHORT cols = 80, rows = 25;
  if (::GetConsoleScreenBufferInfo(handles_->ours, &info)) {
    // The window's edges are inclusive, hence the 1: columns 0 to 119 make 120.
    cols = std::max<SHORT>(cols, static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1));
    rows = std::max<SHORT>(rows, static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1));
  }
  // The buffer's real size is compared too, as it can differ from the one last asked for. If the
  // query failed, info is all zero and the size is set anyway.
  if (cols != handles_->size.X || rows != handles_->size.Y || info.dwSize.X != cols ||
      info.dwSize.Y != rows) {
    handles_->size = {cols, rows};
    ::SetConsoleScreenBufferSize(handles_->ours, handles_->size);
    // Blank all of it; the picture goes on top.
    DWORD n = 0;
    const DWORD count = static_cast<DWORD>(cols) * static_cast<DWORD>(rows);
    ::FillConsoleOutputCharacterW(handles_->ours, L' ', count, {0, 0}, &n);
    ::FillConsoleOutputAttribute(handles_->ours, 0x07, count, {0, 0}, &n);
  }
  SMALL_RECT top{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
  ::SetConsoleWindowInfo(handles_->ours, TRUE, &top);
}

bool WinConsoleHost::blinkOn() const {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  // Even phases show the character. A phase is 219,701,972 ns, so at 300 ms the clock is in phase
  // 1 and the character is hidden.
  return now / wincon::kBlinkPhaseNs % 2 == 0;
}

void WinConsoleHost::draw() {
  if (!haveModel_ || restored_) return;
  // Kept so that present and sleepUntil can tell when the picture is out of phase.
  drawnBlinkOn_ = blinkOn();
  wincon::consoleCells(model_, drawnBlinkOn_, cells_);
  std::vector<CHAR_INFO> out(cells_.size());
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    out[i].Char.UnicodeChar = static_cast<WCHAR>(cells_[i].glyph);
    out[i].Attributes = cells_[i].attributes;
  }
  SMALL_RECT area{0, 0, CellScreen::kCols - 1, CellScreen::kRows - 1};
  ::WriteConsoleOutputW(handles_->ours, out.data(), {CellScreen::kCols, CellScreen::kRows}, {0, 0},
                        &area);
  // The cursor fills 25 percent of the cell's height. Its row and column count from 1, the
  // console's from 0.
  CONSOLE_CURSOR_INFO cursor{25, cursor_.visible ? TRUE : FALSE};
  ::SetConsoleCursorInfo(handles_->ours, &cursor);
  ::SetConsoleCursorPosition(
      handles_->ours, {static_cast<SHORT>(cursor_.col - 1), static_cast<SHORT>(cursor_.row - 1)});
}

void WinConsoleHost::present(const CellScreen& screen, CursorState cursor) {
  checkHangUp();
  // Compared before model_ and cursor_ are overwritten, so that an unchanged screen in the same
  // blink phase costs no drawing.
  const bool same = haveModel_ && screen == model_ && cursor.row == cursor_.row &&
                    cursor.col == cursor_.col && cursor.visible == cursor_.visible;
  model_ = screen;
  cursor_ = cursor;
  haveModel_ = true;
  modelBlinks_ = wincon::blinks(model_);
  if (!same || blinkOn() != drawnBlinkOn_) draw();
}

void WinConsoleHost::bell() {
  DWORD n = 0;
  ::WriteConsoleW(handles_->ours, L"\a", 1, &n, nullptr);
}

// Turns the handler's flag into an exception on the game's own thread. The flag is never cleared,
// so later calls throw again.
void WinConsoleHost::checkHangUp() {
  if (hungUp) throw HostHangUp{};
}

void WinConsoleHost::readInput() {
  // The exchange takes the count and clears it in one step, so a Break arriving meanwhile is kept
  // for the next call.
  for (int b = breaksPending.exchange(0); b > 0; --b) keys_.push("\x03");
  for (;;) {
    DWORD waiting = 0;
    // ReadConsoleInputW blocks when nothing waits, so the count is asked first.
    if (!::GetNumberOfConsoleInputEvents(handles_->input, &waiting) || waiting == 0) return;
    INPUT_RECORD records[64];
    DWORD n = 0;
    if (!::ReadConsoleInputW(handles_->input, records, 64, &n) || n == 0) return;
    for (DWORD i = 0; i < n; ++i) {
      const INPUT_RECORD& r = records[i];
      if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        // fitBuffer blanks the buffer when it changes the size, so the picture has to be drawn
        // again.
        fitBuffer();
        draw();
      } else if (r.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
        wincon::ConsoleKey key;
        key.down = k.bKeyDown != FALSE;
        key.virtualKey = k.wVirtualKeyCode;
        key.scanCode = k.wVirtualScanCode;
        key.character = static_cast<char16_t>(k.uChar.UnicodeChar);
        key.controls = k.dwControlKeyState;
        if (std::optional<std::string> pc = wincon::pcKeyOf(key))
          for (WORD repeat = 0; repeat < std::max<WORD>(k.wRepeatCount, 1); ++repeat)
            keys_.push(*pc);
      }
    }
  }
}

std::optional<std::string> WinConsoleHost::pollKey() {
  checkHangUp();
  // New input is read only once the queue is empty.
  if (keys_.empty()) readInput();
  return keys_.pop();
}

std::int64_t WinConsoleHost::monotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t WinConsoleHost::timeOfDayNs() {
  return pcclock::localTimeOfDayNs();
}

std::int64_t WinConsoleHost::nextChoreNs(std::int64_t nowNs) {
  if (!modelBlinks_) return kUntilKey;
  // The first phase boundary after now: 300,000,000 ns lies in phase 1, so the answer is 2 times
  // 219,701,972, or 439,403,944. It uses the same clock as blinkOn, so the phase has changed when
  // the sleep ends.
  return (nowNs / wincon::kBlinkPhaseNs + 1) * wincon::kBlinkPhaseNs;
}

void WinConsoleHost::sleepUntil(std::int64_t deadlineNs, bool wakeOnKey) {
  for (;;) {
    checkHangUp();
    // Read even when keys do not end the sleep: this also handles resizes, and unread events would
    // keep the input handle signalled and the wait below from sleeping.
    readInput();
    if (wakeOnKey && !keys_.empty()) return;
    const std::int64_t now = monotonicNs();
    if (modelBlinks_ && blinkOn() != drawnBlinkOn_) draw();
    if (now >= deadlineNs) return;
    std::int64_t until = std::min(deadlineNs, nextChoreNs(now));
    DWORD ms = INFINITE;
    if (until != kUntilKey) {
      // Rounded up, so that 1 ns left waits 1 ms instead of spinning with waits of 0.
      const std::int64_t left = (until - now + 999'999) / 1'000'000;
      // At most a day at a time, which fits a DWORD and stays below INFINITE; the loop waits again
      // for the rest.
      ms = static_cast<DWORD>(std::clamp<std::int64_t>(left, 0, 24 * 3600 * 1000));
    }
    HANDLE waits[2] = {handles_->input, wakeEvent};
    ::WaitForMultipleObjects(wakeEvent ? 2 : 1, waits, FALSE, ms);
  }
}

}  // namespace reelix
