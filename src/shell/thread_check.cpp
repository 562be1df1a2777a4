/*
 * Ends the process when a thread-bound object is released on another thread; with kThreadChecks
 * false the check compiles away.
 */
#include "shell/thread_check.hpp"

#include <string>

#include "os/fatal_exit.hpp"

namespace lumivane::shell {

void expect_owner_thread(std::thread::id owner, std::string_view what) {
  if constexpr (kThreadChecks) {
    if (std::this_thread::get_id() != owner) {
      os::fatal_exit(std::string(what) + " released off the thread that owns it");
    }
  }
}

}  // namespace lumivane::shell
