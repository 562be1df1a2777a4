/*
 * Keeps the print limits in one mutex-guarded global that readers copy out, and formats a limit
 * for error texts.
 */
#include "os/print_limits.hpp"

#include <mutex>

namespace lumivane::os {
namespace {

std::mutex limits_mutex;
PrintLimits limits_in_force;

}  // namespace

PrintLimits print_limits() {
  std::lock_guard lock(limits_mutex);
  return limits_in_force;
}

void set_print_limits(const PrintLimits& limits) {
  std::lock_guard lock(limits_mutex);
  limits_in_force = limits;
}

std::string limit_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  // Example: 20000 gives "20 s", 1500 gives "1500 ms".
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

}  // namespace lumivane::os
