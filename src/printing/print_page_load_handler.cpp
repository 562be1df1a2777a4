/*
 * Turns a hidden print window's page-load events into print jobs. Each finished load spawns a
 * detached run_print_job carrying the handler's printer, sender and a4.
 */
#include "printing/print_page_load_handler.hpp"

#include "printing/print_job.hpp"
#include "runtime/runtime.hpp"

namespace lumivane::printing {

void on_print_page_load(const PrintPageLoadHandler& handler, const shell::Window& window,
                        const std::string& /*address*/, shell::PageLoadEvent event) {
  // Started loads, and any other event, return without printing.
  if (event != shell::PageLoadEvent::kFinished) return;
  // No count and no flag: a further finished load prints again.
  runtime::spawn_detached(
      run_print_job(PrintJob{window, handler.printer, handler.sender, handler.a4}));
}

void PrintPageLoadHandler::operator()(const shell::Window& window, const std::string& address,
                                      shell::PageLoadEvent event) const {
  on_print_page_load(*this, window, address, event);
}

}  // namespace lumivane::printing
