/*
 * Maps each failure to a string literal, so the returned view stays valid for the whole run.
 */
#include "console/failure.h"

namespace reelix {

std::string_view failureText(Failure f) {
  switch (f) {
    case Failure::FileNotFound:
      return "File not found";
    case Failure::PathFileAccessError:
      return "Path/File access error";
    case Failure::PermissionDenied:
      return "Permission denied";
    case Failure::TooManyFiles:
      return "Too many files";
    case Failure::DiskFull:
      return "Disk full";
    case Failure::InputPastEndOfFile:
      return "Input past end of file";
    case Failure::OutOfMemory:
      return "Out of memory";
    case Failure::IllegalFunctionCall:
      return "Illegal function call";
  }
  // Reached only by a value outside the enumerators, such as a cast integer, which then still gets
  // a text.
  return "Illegal function call";
}

}  // namespace reelix
