#pragma once
// One print job: started by a finished page load of a print window, it lets
// the page settle for PRINT_DELAY_MS, then has the main thread run the print
// call with the window's web view.

#include <cstdint>
#include <string>

#include "printing/print_result.hpp"
#include "runtime/channel.hpp"
#include "runtime/runtime.hpp"
#include "shell/window.hpp"

namespace lumivane::printing {

// The settling delay between a finished page load and the print call.
inline constexpr std::uint64_t PRINT_DELAY_MS = 900;

struct PrintJob {
  shell::Window window;
  std::string printer;
  PrintResultSender sender;
  bool a4 = false;
};

// The one empty message of a job's delay channel.
struct PrintDelaySignal {};

// Runs as a detached task. The delay is slept by a plain thread of its own, so
// it holds no runtime worker; then the print call goes to the main thread.
// When the main thread no longer takes work the outcome is
// "runtime error: failed to send message to the webview"; when the window is
// gone by the time the call would run, the job sends nothing.
runtime::Task<void> run_print_job(PrintJob job);

// The delay thread's body: sleeps `delay_ms`, then sends the signal with a
// blocking send (a receiver already gone just ends it).
void signal_after_delay(std::uint64_t delay_ms, runtime::Sender<PrintDelaySignal> sender);

}  // namespace lumivane::printing
