#pragma once
// Operating-system threads where the program needs more than std::thread gives.

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/result.hpp"

namespace lumivane::os {

// Runs `body` on a new thread with an explicit stack reservation and a name,
// and returns once that thread has ended. Fails with the operating-system
// error's text when the thread cannot be started.
Result<void> run_on_thread_and_wait(std::size_t stack_bytes, std::string_view name,
                                    std::function<void()> body);

// Names the calling thread (as debuggers and process lists show it).
void name_current_thread(std::string_view name);

// Names the process's main thread where that leaves the process's own name
// alone: Windows gives the thread a description. On Linux the main thread's
// name is the process's name (what ps, top and killall show), so there the
// main thread keeps the program's name.
void name_main_thread(std::string_view name);

}  // namespace lumivane::os
