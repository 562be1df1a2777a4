#pragma once
// The "print_html" command: prints a page's HTML document silently.
//
// Each call, in order:
//   1. reads `html`, `printer` and `a4`;
//   2. waits for its turn among the print windows alive at once
//      (kMaxPrintWindows; later calls wait in the order they came);
//   3. writes the document to a spool file of its own in the temporary
//      directory;
//   4. opens a hidden 800 x 1100 print window on that file, under a label of
//      its own; the window's page-load handler sets the print going
//      (print_job.hpp);
//   5. waits for the first outcome on its PrintResultChannel: the print's, or
//      a timeout text when the document does not load, or the print does not
//      end, within the print limits;
//   6. destroys the window, deletes the file and answers the page: JSON null,
//      or the error text.
// A call that fails before the window exists leaves no file behind.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "os/print_limits.hpp"
#include "printing/print_job.hpp"
#include "runtime/runtime.hpp"
#include "runtime/slots.hpp"
#include "shell/page_call.hpp"
#include "shell/window_options.hpp"

namespace lumivane::printing {

// Where the print window's label takes the current time from.
using PrintClock = std::function<std::chrono::system_clock::time_point()>;

// The hidden print window's inner size, in logical units.
inline constexpr shell::LogicalSize PRINT_WINDOW_SIZE{800, 1100};

// Print windows alive at once. Each brings a web process of its own (well
// over 100 MB): a burst of calls must not bring one each.
inline constexpr std::size_t kMaxPrintWindows = 4;

// What a call takes its time and its bounds from.
struct PrintSetup {
  PrintClock clock;                         // the print window label's time
  std::shared_ptr<PrintTimer> timer;        // the settling delay and the limits
  os::PrintLimits limits;                   // every wait of the print, see os/print_limits.hpp
  std::shared_ptr<runtime::Slots> windows;  // the print windows alive at once
};

// The program's own: the system clock, the system timer, the program's print
// limits (os::print_limits) and the process's kMaxPrintWindows window slots.
PrintSetup system_print_setup();

struct PrintHtmlArgs {
  std::string html;     // the complete document
  std::string printer;  // empty: the print service's default printer
  bool a4 = false;      // false: all four margins 0; true: the default margins
};

// Reads `html`, `printer` and `a4` in this order; the first key that is
// missing or of the wrong JSON type gives the window shell's rejection text.
Result<PrintHtmlArgs> read_print_html_args(const shell::PageCall& call);

runtime::Task<void> print_html(shell::PageCall call);
runtime::Task<void> print_html(shell::PageCall call, PrintSetup setup);

}  // namespace lumivane::printing
