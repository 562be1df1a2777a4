#pragma once
// Routes the pages' two application commands to their tasks.

#include "shell/page_call.hpp"

namespace lumivane::app {

// Starts the command's task and returns true for "print_html" and
// "list_printers"; false for every other name.
bool dispatch_command(shell::PageCall call);

}  // namespace lumivane::app
