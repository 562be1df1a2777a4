/*
 * Returns getpid() of the calling process as an unsigned 32-bit number.
 */
#include "os/process_id.hpp"

#include <unistd.h>

namespace lumivane::os {

std::uint32_t current_process_id() {
  return static_cast<std::uint32_t>(::getpid());
}

}  // namespace lumivane::os
