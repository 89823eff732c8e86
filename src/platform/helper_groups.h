// The platform: what the native hosts and devices need of the system beside the
// console layer (process groups, the stick's scale, stand-in devices).
// Process groups of programs the game starts beside itself (a speech command)
// that must not outlive it, however it ends: the signal handlers and the
// hang-up path end them too, so ending them is async-signal-safe.
#pragma once

#include <sys/types.h>

namespace reelix {

// Remembers a process group to end with the game (a few at most).
void addHelperGroup(pid_t group);
// The group has ended by itself or been ended.
void dropHelperGroup(pid_t group);
// Async-signal-safe: SIGTERM to every group still remembered, which are then
// forgotten. Does not wait.
void endHelperGroups();

}  // namespace reelix
