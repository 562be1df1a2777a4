#include "printing/print_job.hpp"

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "os/fatal_exit.hpp"
#include "printing/print_call.hpp"
#include "shell/shell.hpp"

namespace lumivane::printing {
namespace {

// Starting the delay thread must succeed: a system that refuses a thread ends
// the process.
void start_delay_thread(std::uint64_t delay_ms, runtime::Sender<PrintDelaySignal> sender) {
  try {
    std::thread(signal_after_delay, delay_ms, std::move(sender)).detach();
  } catch (const std::exception& e) {
    os::fatal_exit(std::string("failed to spawn thread: ") + e.what());
  }
}

}  // namespace

void signal_after_delay(std::uint64_t delay_ms, runtime::Sender<PrintDelaySignal> sender) {
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  (void)sender.blocking_send(PrintDelaySignal{});
}

runtime::Task<void> run_print_job(PrintJob job) {
  {
    auto [delay_sender, delay_receiver] = runtime::make_channel<PrintDelaySignal>(1);
    start_delay_thread(PRINT_DELAY_MS, std::move(delay_sender));
    // A signal and a thread gone without one both end the wait.
    (void)co_await delay_receiver.receive();
  }

  PrintCall call{job.printer, job.sender, job.a4};
  const shell::AppHandle app(job.window.shell());
  auto posted = app.run_on_main_with_webview(
      job.window, [call = std::move(call)](shell::NativeWebView& webview) mutable {
        print_on_webview(std::move(call), webview);
      });
  if (!posted) (void)job.sender.try_send(make_error("runtime error: " + posted.error().text));
}

}  // namespace lumivane::printing
