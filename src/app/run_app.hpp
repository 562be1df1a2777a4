#pragma once

namespace lumivane::app {

// The program's entry point: assembles the application and hands the main
// thread to the window shell's event loop. Never returns.
[[noreturn]] void run_app();

}  // namespace lumivane::app
