/*
 * Process group ids sit in fixed atomic slots, where 0 means free, so adding, dropping and ending
 * need no lock.
 */
#include "platform/helper_groups.h"

#include <signal.h>

#include <atomic>

namespace reelix {
namespace {

constexpr int kSlots = 8;
std::atomic<pid_t> groups[kSlots];

}  // namespace

void addHelperGroup(pid_t group) {
  if (group <= 0) return;
  for (auto& slot : groups) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, group)) return;
  }
}

void dropHelperGroup(pid_t group) {
  for (auto& slot : groups) {
    pid_t mine = group;
    slot.compare_exchange_strong(mine, 0);
  }
}

void endHelperGroups() {
  for (auto& slot : groups) {
    // Emptying the slot first keeps two overlapping calls from both signalling one group.
    pid_t group = slot.exchange(0);
    if (group > 0) ::kill(-group, SIGTERM);
  }
}

}  // namespace reelix
