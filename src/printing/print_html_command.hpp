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
#include <string>

#include "base/result.hpp"
#include "runtime/runtime.hpp"
#include "shell/page_call.hpp"
#include "shell/window_options.hpp"

namespace lumivane::printing {

// Where the print window's label takes the current time from.
using PrintClock = std::function<std::chrono::system_clock::time_point()>;

// The hidden print window's inner size, in logical units.
inline constexpr shell::LogicalSize PRINT_WINDOW_SIZE{800, 1100};

struct PrintHtmlArgs {
  std::string html;     // the complete document
  std::string printer;  // empty: the print service's default printer
  bool a4 = false;      // false: all four margins 0; true: the default margins
};

// Reads `html`, `printer` and `a4` in this order; the first key that is
// missing or of the wrong JSON type gives the window shell's rejection text.
Result<PrintHtmlArgs> read_print_html_args(const shell::PageCall& call);

runtime::Task<void> print_html(shell::PageCall call);
runtime::Task<void> print_html(shell::PageCall call, PrintClock clock);

}  // namespace lumivane::printing
