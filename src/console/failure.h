// The failures of the console's services: each is fatal to the program.
#pragma once

#include <string>
#include <string_view>

namespace reelix {

enum class Failure {
  FileNotFound,
  PathFileAccessError,
  PermissionDenied,
  TooManyFiles,
  DiskFull,
  InputPastEndOfFile,
  OutOfMemory,
  IllegalFunctionCall,
};
std::string_view failureText(Failure f);

// Thrown by a failing service; the top of the program reports it.
struct FatalError {
  Failure failure;
  std::string where;
};
// Thrown when Ctrl-C is typed at the line input.
struct BreakAtLineInput {};

}  // namespace reelix
