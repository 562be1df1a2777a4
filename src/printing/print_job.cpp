/*
 * Carries one print from a finished page load to a single outcome on the call's channel. A
 * finished load marks the PrintWatch loaded, so the load limit's expiry no longer sends anything
 * and the completion limit starts, and it spawns run_print_job. The job waits out the settling
 * delay through the PrintTimer, then posts print_on_webview to the main thread, which sets up the
 * web view step by step and starts the print. Every outcome (a failing step, the completion
 * report, a timeout text or a failed post) is sent without waiting, so the first one to fill the
 * capacity-1 channel is the one the command gets.
 */
#include "printing/print_job.hpp"

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "base/hresult_text.hpp"
#include "os/fatal_exit.hpp"
#include "shell/shell.hpp"

namespace lumivane::printing {

PrintResultChannel make_print_result_channel() {
  return runtime::make_channel<PrintResult>(kPrintResultCapacity);
}

// ---- Time ----

namespace {

class SystemPrintTimer final : public PrintTimer {
 public:
  void start_delay(std::uint64_t delay_ms, runtime::Sender<PrintDelaySignal> sender) override {
    // Starting the delay thread must succeed: a system that refuses a thread
    // ends the process.
    try {
      // The detached thread owns the sender and nothing joins it; if the receiver is gone by the
      // time it wakes, the send just ends.
      std::thread(signal_after_delay, delay_ms, std::move(sender)).detach();
    } catch (const std::exception& e) {
      os::fatal_exit(std::string("failed to spawn thread: ") + e.what());
    }
  }

  std::function<void()> start_limit(std::chrono::milliseconds limit,
                                    std::function<void()> expired) override {
    // The timer is waited on and called off on a strand of its own: a timer
    // is not to be used from two threads at once.
    auto timer = std::make_shared<asio::steady_timer>(asio::make_strand(runtime::pool()), limit);
    // The handler captures `timer`, so the timer lives until its wait completes. A cancelled wait
    // arrives with an error and skips `expired`.
    timer->async_wait([timer, expired = std::move(expired)](const asio::error_code& error) {
      if (!error) expired();
    });
    // The call-off holds only a weak pointer, so it never keeps the timer alive; once the wait has
    // completed and its handler is gone, calling off does nothing.
    const std::weak_ptr<asio::steady_timer> weak = timer;
    return [weak] {
      auto alive = weak.lock();
      if (!alive) return;
      // The cancel is posted to the timer's strand, so it never runs at the same time as the
      // wait's completion.
      asio::post(alive->get_executor(), [alive] { alive->cancel(); });
    };
  }
};

}  // namespace

std::shared_ptr<PrintTimer> system_print_timer() {
  // A function-local static, built on first use and shared by every call.
  static const auto shared = std::make_shared<SystemPrintTimer>();
  return shared;
}

void signal_after_delay(std::uint64_t delay_ms, runtime::Sender<PrintDelaySignal> sender) {
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  (void)sender.blocking_send(PrintDelaySignal{});
}

// ---- The limits of one print window ----

PrintWatch::~PrintWatch() {
  // A limit that has already fired leaves a call-off that finds its timer gone and does nothing.
  for (auto& call_off : call_off_) call_off();
}

void PrintWatch::watch_load(const std::shared_ptr<PrintWatch>& watch) {
  const std::weak_ptr<PrintWatch> weak = watch;
  // The expiry holds the watch weakly, so a pending limit never keeps the watch alive; once the
  // watch is destroyed, the expiry does nothing.
  auto call_off = watch->timer_->start_limit(watch->limits_.document_load, [weak] {
    auto self = weak.lock();
    // The load limit is never called off at the first load; this check is what silences it once
    // `loaded_` is set.
    if (!self || self->loaded_) return;
    (void)self->sender_.try_send(
        make_error("print timed out: the document did not finish loading within " +
                   os::limit_text(self->limits_.document_load)));
  });
  // The mutex serialises the appends to `call_off_` made by watch_load and by loaded.
  std::lock_guard lock(watch->mutex_);
  watch->call_off_.push_back(std::move(call_off));
}

void PrintWatch::loaded(const std::shared_ptr<PrintWatch>& watch) {
  // exchange returns the previous value, so only the first finished load starts the completion
  // limit. A second kFinished still spawns a job in on_print_page_load, but it starts no second
  // limit here.
  if (watch->loaded_.exchange(true)) return;
  const std::weak_ptr<PrintWatch> weak = watch;
  auto call_off = watch->timer_->start_limit(watch->limits_.print_completion, [weak] {
    auto self = weak.lock();
    if (!self) return;
    (void)self->sender_.try_send(
        make_error("print timed out: the print service did not report the end of the print "
                   "within " +
                   os::limit_text(self->limits_.print_completion)));
  });
  std::lock_guard lock(watch->mutex_);
  watch->call_off_.push_back(std::move(call_off));
}

// ---- The page-load handler ----

void on_print_page_load(const PrintPageLoadHandler& handler, const shell::Window& window,
                        const std::string& /*address*/, shell::PageLoadEvent event) {
  if (event != shell::PageLoadEvent::kFinished) return;
  PrintWatch::loaded(handler.watch);
  runtime::spawn_detached(
      run_print_job(PrintJob{window, handler.call, handler.watch->shared_timer()}));
}

void PrintPageLoadHandler::operator()(const shell::Window& window, const std::string& address,
                                      shell::PageLoadEvent event) const {
  on_print_page_load(*this, window, address, event);
}

// ---- The job ----

runtime::Task<void> run_print_job(PrintJob job) {
  {
    // The block scopes the delay channel. If the timer drops its sender without sending, receive
    // still returns and the print goes ahead.
    auto [delay_sender, delay_receiver] = runtime::make_channel<PrintDelaySignal>(1);
    job.timer->start_delay(PRINT_DELAY_MS, std::move(delay_sender));
    // A signal and a timer gone without one both end the wait.
    (void)co_await delay_receiver.receive();
  }

  const shell::AppHandle app(job.window.shell());
  // The sender is copied before `job.call` moves into the main-thread call, so a failed post can
  // still report.
  auto sender = job.call.sender;
  auto posted = app.run_on_main_with_print_steps(
      job.window, [call = std::move(job.call)](shell::PrintSteps& webview) mutable {
        print_on_webview(std::move(call), webview);
      });
  if (!posted) (void)sender.try_send(make_error("runtime error: " + posted.error().text));
}

// ---- The print call and its completion ----

namespace {

Result<void> checked(const shell::HResult& status) {
  if (status.failed())
    return make_error(hresult_text(status.code, status.description.value_or("")));
  return success();
}

Result<void> configure_and_print(const PrintCall& call, shell::PrintSteps& webview) {
  LUMIVANE_TRY_VOID(checked(webview.query_print_interface()));
  LUMIVANE_TRY_VOID(checked(webview.create_print_settings()));
  LUMIVANE_TRY_VOID(checked(webview.set_should_print_header_and_footer(false)));
  LUMIVANE_TRY_VOID(checked(webview.set_should_print_backgrounds(true)));
  // With `a4` true, the margins keep the fresh settings' defaults.
  if (!call.a4) {
    LUMIVANE_TRY_VOID(checked(webview.set_margin_top(0.0)));
    LUMIVANE_TRY_VOID(checked(webview.set_margin_bottom(0.0)));
    LUMIVANE_TRY_VOID(checked(webview.set_margin_left(0.0)));
    LUMIVANE_TRY_VOID(checked(webview.set_margin_right(0.0)));
  }
  if (!call.printer.empty()) LUMIVANE_TRY_VOID(checked(webview.set_printer_name(call.printer)));
  // This status only says whether the print started. Its outcome comes from the completion
  // handler.
  return checked(webview.print(call.request_limit,
                               make_print_completed_handler(PrintCompletion{call.sender})));
}

}  // namespace

void print_on_webview(PrintCall call, shell::PrintSteps& webview) {
  auto started = configure_and_print(call, webview);
  // On success nothing is sent here; the completion handler sends later.
  if (!started) (void)call.sender.try_send(started.take_error());
  // `call` and its sender end here.
}

void on_print_completed(const PrintCompletion& completion, const shell::HResult& error,
                        shell::PrintStatus status) {
  // A failure code and every non-success status collapse into one text: a succeeded HResult with a
  // failed status is still "printer_unavailable".
  if (error.failed() || status != shell::PrintStatus::kSucceeded) {
    (void)completion.sender.try_send(make_error("printer_unavailable"));
  } else {
    (void)completion.sender.try_send(success());
  }
}

shell::PrintSteps::PrintCompleted make_print_completed_handler(PrintCompletion completion) {
  // The handler may be copied; the copies share the one completion. The
  // print service calls it on the main thread only.
  auto pending = std::make_shared<std::optional<PrintCompletion>>(std::move(completion));
  return [pending](shell::HResult error, shell::PrintStatus status) {
    if (!pending->has_value()) return;
    // The completion is moved out and `pending` reset before it runs, so any later call, of this
    // copy or another, finds it empty and returns.
    const PrintCompletion once = std::move(**pending);
    pending->reset();
    on_print_completed(once, error, status);
  };
}

}  // namespace lumivane::printing
