#pragma once
// The hand-over to GTK's main loop from any thread.

#include <functional>

namespace lumivane::shell::gtk {

// Queues `task` for the main loop, after everything queued before it. One
// mechanism only, at one priority, so tasks keep their order. Once the loop
// has ended a queued task is never run nor released: the process ends first.
void post_to_main_loop(std::function<void()> task);

}  // namespace lumivane::shell::gtk
