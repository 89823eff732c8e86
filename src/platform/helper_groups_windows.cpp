// SPDX-License-Identifier: GPL-2.0-or-later
// On Windows the programs the game starts beside itself are put in one job
// that ends them when the game's process ends, however it ends (the job's
// handle closes with the process); ending them early ends the job's processes.
#include <windows.h>

#include <atomic>

#include "platform/helper_groups.h"

namespace reelix {
namespace {

std::atomic<HANDLE> job{nullptr};

HANDLE theJob() {
  HANDLE j = job.load();
  if (j) return j;
  HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
  if (!made) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  HANDLE none = nullptr;
  if (!job.compare_exchange_strong(none, made)) {
    ::CloseHandle(made);
    return none;
  }
  return made;
}

}  // namespace

void addHelperGroup(pid_t group) {
  if (group <= 0) return;
  HANDLE j = theJob();
  HANDLE process =
      ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(group));
  if (j && process) ::AssignProcessToJobObject(j, process);
  if (process) ::CloseHandle(process);
}

void dropHelperGroup(pid_t) {}

void endHelperGroups() {
  if (HANDLE j = job.load()) ::TerminateJobObject(j, 1);
}

}  // namespace reelix
