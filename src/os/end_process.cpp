/*
 * Flushes all C output streams, then ends the process without exit handlers.
 */
#include "os/end_process.hpp"

#include <cstdio>
#include <cstdlib>

namespace lumivane::os {

void end_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace lumivane::os
