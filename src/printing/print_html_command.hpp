#pragma once
// The "print_html" command: prints a page's HTML document silently.
//
// Each call writes the document to a spool file of its own in the temporary
// directory, opens a hidden 800 x 1100 print window on that file, waits for
// the first outcome of the print that the window's page-load handler sets
// going, destroys the window, deletes the file and answers the page: JSON null,
// or the error text. A call that fails before the window exists leaves no file
// behind.

#include <chrono>
#include <functional>

#include "runtime/runtime.hpp"
#include "shell/page_call.hpp"

namespace lumivane::printing {

// Where the print window's label takes the current time from.
using PrintClock = std::function<std::chrono::system_clock::time_point()>;

inline constexpr double kPrintWindowWidth = 800;
inline constexpr double kPrintWindowHeight = 1100;

runtime::Task<void> print_html(shell::PageCall call);
runtime::Task<void> print_html(shell::PageCall call, PrintClock clock);

}  // namespace lumivane::printing
