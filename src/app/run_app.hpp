#pragma once

#include "shell/shell.hpp"

namespace lumivane::app {

// The program's entry point: assembles the application on the window shell
// backend that `make_shell` makes and hands the main thread to its event loop.
// Never returns.
[[noreturn]] void run_app(shell::ShellFactory make_shell);

}  // namespace lumivane::app
