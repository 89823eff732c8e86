// SPDX-License-Identifier: GPL-2.0-or-later
// The speech command on Windows: started once with its standard input on a
// pipe that never blocks the game (a full pipe takes nothing, and the
// utterance is dropped), in a job that ends it with the game, however the
// game ends.
#include <io.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "devices/speech/command_backend.h"
#include "devices/speech/speech_sink.h"
#include "platform/helper_groups.h"
#include "platform/wide_text.h"

namespace reelix::speech {

namespace {

using platform::wide;

// One argument as the C runtime's command-line parser splits it again.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    if (c == L'"')
      line.append(slashes * 2 + 1, L'\\');
    else
      line.append(slashes, L'\\');
    slashes = 0;
    line += c;
  }
  line.append(slashes * 2, L'\\');
  line += L'"';
}

std::string systemMessage(DWORD code) {
  char* text = nullptr;
  DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n > 0 && text ? std::string(text, n) : "error " + std::to_string(code);
  if (text) ::LocalFree(text);
  while (!out.empty() &&
         (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out;
}

HANDLE pipeOf(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

bool programInstalled(const std::string& name) {
  if (name.empty()) return false;
  wchar_t found[MAX_PATH];
  const std::wstring w = wide(name);
  return ::SearchPathW(nullptr, w.c_str(), L".exe", MAX_PATH, found, nullptr) > 0;
}

CommandBackend::CommandBackend(std::vector<std::string> argv) : name_(argv.at(0)) {
  std::wstring line;
  for (const std::string& a : argv) {
    if (!line.empty()) line += L' ';
    appendQuoted(line, wide(a));
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 64 * 1024)) {
    failure_ =
        "speech is off: no pipe for the speech command (" + systemMessage(::GetLastError()) + ")";
    return;
  }
  ::SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  // Whatever the command prints would land on the game's screen.
  HANDLE null = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = readEnd;
  start.hStdOutput = null;
  start.hStdError = null;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr,
                                        nullptr, &start, &process);
  const DWORD why = ::GetLastError();
  ::CloseHandle(readEnd);
  if (null != INVALID_HANDLE_VALUE) ::CloseHandle(null);
  if (!started) {
    ::CloseHandle(writeEnd);
    failure_ = "speech is off: the speech command \"" + name_ + "\" could not be started (" +
               systemMessage(why) + ")";
    return;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  pid_ = static_cast<pid_t>(process.dwProcessId);
  // Writes never wait: a full pipe takes nothing.
  DWORD mode = PIPE_NOWAIT;
  ::SetNamedPipeHandleState(writeEnd, &mode, nullptr, nullptr);
  fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), 0);
  if (fd_ < 0) ::CloseHandle(writeEnd);
  // Ended with the game on every way out.
  addHelperGroup(pid_);
}

CommandBackend::~CommandBackend() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (pid_ <= 0) return;
  // The end of its input ends most such commands; give it a moment, then end it.
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid_));
  if (process) {
    if (::WaitForSingleObject(process, 1000) == WAIT_TIMEOUT) {
      ::TerminateProcess(process, 1);
      ::WaitForSingleObject(process, 1000);
    }
    ::CloseHandle(process);
  }
  dropHelperGroup(pid_);
  pid_ = -1;
}

void CommandBackend::reap(bool) {}

void CommandBackend::lost(const std::string& why) {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  pending_.clear();
  if (failure_.empty()) failure_ = why;
}

bool CommandBackend::flushPending() {
  while (!pending_.empty()) {
    DWORD written = 0;
    if (!::WriteFile(pipeOf(fd_), pending_.data(), static_cast<DWORD>(pending_.size()), &written,
                     nullptr)) {
      lost("speech stopped: the speech command \"" + name_ + "\" ended or stopped reading");
      return false;
    }
    if (written == 0) return false;
    pending_.erase(0, written);
  }
  return true;
}

void CommandBackend::say(const std::string& utf8Utterance) {
  if (fd_ < 0) return;
  // What is left of a long line that did not fit goes first; while any of it
  // is still waiting, new lines are dropped whole.
  if (!flushPending()) {
    if (fd_ >= 0) ++dropped_;
    return;
  }
  // A pipe that does not wait takes a line whole or not at all while it fits
  // in the pipe's room; the rest of a longer one waits in pending_.
  const std::string line = utf8Utterance + "\r\n";
  DWORD written = 0;
  if (!::WriteFile(pipeOf(fd_), line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
    lost("speech stopped: the speech command \"" + name_ + "\" ended or stopped reading");
  } else if (written == 0) {
    ++dropped_;
  } else if (written < line.size()) {
    pending_ = line.substr(written);
  }
}

}  // namespace reelix::speech
