/*
 * Returns the calling process's Windows process id from GetCurrentProcessId, unchanged.
 */
#include "os/process_id.hpp"

#include <windows.h>

namespace lumivane::os {

std::uint32_t current_process_id() {
  return GetCurrentProcessId();
}

}  // namespace lumivane::os
