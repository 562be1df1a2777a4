#pragma once
// One print, from the hidden print window's finished page load to its outcome.
// Every finished load of the print window starts one more print job (a started
// load does nothing); the job, a runtime task, lets the page settle for
// PRINT_DELAY_MS and then hands the print call to the main thread, which sets
// the print up step by step and starts it. A failing step is the outcome;
// otherwise the print service's report of the end of the print is.
//
// Every outcome, success or an error text, goes to the call's
// PrintResultChannel without waiting; the print command (print_html_command.hpp)
// takes the first and drops the rest. The PrintWatch of the call's window ends
// it with a timeout text when the document does not finish loading, or the
// print does not end, within the print limits.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "os/print_limits.hpp"
#include "runtime/channel.hpp"
#include "runtime/runtime.hpp"
#include "runtime/slots.hpp"
#include "shell/print_steps.hpp"
#include "shell/window.hpp"
#include "shell/window_options.hpp"

namespace lumivane::printing {

// ---- The outcome and its channel ----

// Success, or the error text the page's call is rejected with.
using PrintResult = Result<void>;
using PrintResultSender = runtime::Sender<PrintResult>;
using PrintResultReceiver = runtime::Receiver<PrintResult>;
using PrintResultChannel = runtime::Channel<PrintResult>;

// One channel per call; a message that finds it full, or its receiver gone, is
// dropped.
inline constexpr std::size_t kPrintResultCapacity = 1;
PrintResultChannel make_print_result_channel();

// ---- Time ----

// The settling delay between a finished page load and the print call.
inline constexpr std::uint64_t PRINT_DELAY_MS = 900;

// The one empty message of a job's delay channel (capacity 1).
struct PrintDelaySignal {};
using PrintDelayChannel = runtime::Channel<PrintDelaySignal>;

// Where the print flow's waits come from. The program's own (system_print_timer)
// sleeps the settling delay on a plain thread of its own per job and runs the
// limits on the runtime's timers; a test's may hold them and fire them by hand.
class PrintTimer {
 public:
  virtual ~PrintTimer() = default;
  // After `delay_ms`, one signal on `sender`.
  virtual void start_delay(std::uint64_t delay_ms, runtime::Sender<PrintDelaySignal> sender) = 0;
  // After `limit`, `expired` runs once on a runtime worker, unless the
  // returned call (from any thread) has called the limit off first; called
  // off, the limit lets go of `expired` at once.
  virtual std::function<void()> start_limit(std::chrono::milliseconds limit,
                                            std::function<void()> expired) = 0;
};

std::shared_ptr<PrintTimer> system_print_timer();

// The body of a job's delay thread: sleeps `delay_ms`, then sends the signal
// with a blocking send (a receiver already gone just ends it).
void signal_after_delay(std::uint64_t delay_ms, runtime::Sender<PrintDelaySignal> sender);

// ---- The limits of one print window ----

// Shared by the print command and its window's page-load handler. It sends its
// timeout texts without keeping the channel open, so a call whose window is
// gone still learns at once that no outcome will come.
class PrintWatch {
 public:
  PrintWatch(const PrintResultSender& sender, std::shared_ptr<PrintTimer> timer,
             os::PrintLimits limits)
      : sender_(sender), timer_(std::move(timer)), limits_(limits) {}
  // The print is over, its window gone: its limits are called off, so that
  // nothing of it waits for them to run out.
  ~PrintWatch();
  PrintWatch(const PrintWatch&) = delete;
  PrintWatch& operator=(const PrintWatch&) = delete;

  // The window is being built: its document must finish loading in time.
  static void watch_load(const std::shared_ptr<PrintWatch>& watch);
  // A finished load. From the first one on, the print must end in time.
  static void loaded(const std::shared_ptr<PrintWatch>& watch);

  const std::shared_ptr<PrintTimer>& shared_timer() const { return timer_; }

 private:
  runtime::WeakSender<PrintResult> sender_;
  std::shared_ptr<PrintTimer> timer_;
  os::PrintLimits limits_;
  std::atomic<bool> loaded_{false};
  std::mutex mutex_;
  std::vector<std::function<void()>> call_off_;  // one per limit started
};

// ---- What is printed, and where its outcome goes ----

// One call's print, as the page asked for it: handed from the window's
// page-load handler to each job and on to the print call on the web view.
struct PrintCall {
  std::string printer;  // empty: the print service's default printer
  PrintResultSender sender;
  bool a4 = false;  // false: all four margins 0; true: the default margins
  // The print setup's limit for a question to the print service.
  std::chrono::milliseconds request_limit = os::PrintLimits{}.printer_request;
};

// ---- The page-load handler ----

// The print window's page-load handler; the window's web view owns it, so what
// it holds lives as long as the window does.
struct PrintPageLoadHandler {
  PrintCall call;
  std::shared_ptr<PrintWatch> watch;
  // The window's place among the print windows alive at once, given back
  // when the window is gone.
  std::shared_ptr<const runtime::Slots::Slot> slot;

  void operator()(const shell::Window& window, const std::string& address,
                  shell::PageLoadEvent event) const;
};

// Finished: starts run_print_job as a detached task. No count and no flag: a
// further finished load prints again.
void on_print_page_load(const PrintPageLoadHandler& handler, const shell::Window& window,
                        const std::string& address, shell::PageLoadEvent event);

// ---- The job ----

struct PrintJob {
  shell::Window window;
  PrintCall call;
  std::shared_ptr<PrintTimer> timer;
};

// The delay is slept by the timer, so it holds no runtime worker; then the
// print call goes to the main thread. When the main thread no longer takes
// work the outcome is "runtime error: failed to send message to the webview";
// when the window is gone by the time the call would run, the job sends
// nothing.
runtime::Task<void> run_print_job(PrintJob job);

// ---- The print call and its completion ----

// In this order, stopping at the first step that fails: the print interface,
// fresh settings, no header and footer, backgrounds on, the four margins 0 in
// the order top, bottom, left, right (only when `a4` is false), the printer
// name (only when not empty), then the print with a completion handler and
// the call's request limit. A failing step sends its text ("<description>
// (0xXXXXXXXX)") and starts no print; a started print's outcome comes from its
// completion alone.
void print_on_webview(PrintCall call, shell::PrintSteps& webview);

struct PrintCompletion {
  PrintResultSender sender;
};

// "printer_unavailable" for a failure code or any status but success,
// otherwise success; the send never waits.
void on_print_completed(const PrintCompletion& completion, const shell::HResult& error,
                        shell::PrintStatus status);

// The handler handed to the print service. It runs `completion` at most once:
// its first call sends the outcome and releases the sender, later calls (of
// it or of its copies) do nothing.
shell::PrintSteps::PrintCompleted make_print_completed_handler(PrintCompletion completion);

}  // namespace lumivane::printing
