// SPDX-License-Identifier: GPL-2.0-or-later
#include <csignal>
#include <system_error>

#include "platform/process.h"

namespace reelix::platform {

std::filesystem::path programPath() {
  std::error_code ec;
  // The link names the running program's file; with an error_code a failed read gives an empty
  // path instead of throwing.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

void ignoreBrokenPipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace reelix::platform
