// SPDX-License-Identifier: GPL-2.0-or-later
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/shared_library.h"

namespace reelix::platform {

void* loadLibrary(const std::string& name, std::string& error) {
  // Binding at once makes an unresolved function fail here, with a reason, rather than at its
  // first call.
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    error = why ? why : name + " cannot be loaded";
  }
  return handle;
}

void* loadedLibrary(const std::string& name) {
  // With RTLD_NOLOAD nothing is loaded: a handle comes back only for a library already in the
  // process.
  return ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

void* librarySymbol(void* library, const char* name) {
  return ::dlsym(library, name);
}

const char* sdlLibraryName() {
  return "libSDL2-2.0.so.0";
}

QuietStderr::QuietStderr() {
  saved_ = ::dup(STDERR_FILENO);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without a saved copy the destructor could not undo this, so standard error is then left alone.
  if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  if (null >= 0) ::close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ >= 0) {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
}

}  // namespace reelix::platform
