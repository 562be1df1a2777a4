#include "shell/gtk/gtk_print_view.hpp"

#include <asio/post.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "os/print_limits.hpp"
#include "os/printers.hpp"
#include "runtime/blocking.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/gtk/signal_connection.hpp"
#include "shell/print_view_queue.hpp"

namespace lumivane::shell::gtk {
namespace {

constexpr double kMillimetresPerInch = 25.4;

// One print as print() received it: its own settings, its printer (empty for
// the default one) and its completion handler.
struct PendingPrint {
  GObjectPtr<GtkPrintSettings> settings;
  GObjectPtr<GtkPageSetup> page_setup;
  std::string printer;
  std::chrono::milliseconds request_limit;
  PrintSteps::PrintCompleted completed;
};

using Prints = PrintViewQueue<PendingPrint>;

}  // namespace

struct GtkPrintView::Queue {
  std::weak_ptr<Queue> self;
  GObjectPtr<WebKitWebView> webview;
  // Watches the web view's loading: a print waits until no load is under way.
  SignalConnection loading_changed;
  // Which print starts when; this file does what it decides.
  Prints prints;
};

namespace {

using Queue = GtkPrintView::Queue;

void start_next(const std::shared_ptr<Queue>& queue);
void start_next_later(const std::shared_ptr<Queue>& queue);

// A web view that is loading a page may have no main frame for a moment (a
// new page replacing the old one), and WebKit does not survive a print
// operation started then: a print waits until the load is over.
bool loading(const Queue& queue) {
  return webkit_web_view_is_loading(queue.webview.get()) != FALSE;
}

// Starts the next print, if any, once the main loop is back: WebKit does not
// survive a print operation started while the one before it is still
// finishing.
void start_next_later(const std::shared_ptr<Queue>& queue) {
  const std::weak_ptr<Queue> weak = queue;
  post_to_main_loop([weak] {
    if (auto alive = weak.lock()) start_next(alive);
  });
}

void on_loading_changed(GObject*, GParamSpec*, gpointer data) {
  auto* queue = static_cast<Queue*>(data);
  if (loading(*queue)) return;
  if (auto self = queue->self.lock()) start_next_later(self);
}

// The print that has just ended is reported; the next one may start.
void finish(const std::shared_ptr<Queue>& queue, PrintSteps::PrintCompleted completed,
            PrintStatus status) {
  completed(HResult{kSOk, {}}, status);
  queue->prints.reported();
  start_next_later(queue);
}

// One print in WebKit's hands, from its start until its "finished" signal,
// which owns it and releases it, its operation and handlers with it.
struct PrintRun {
  PendingPrint print;
  // Held until the print has ended: the window may be destroyed while its
  // print is under way.
  GObjectPtr<WebKitWebView> webview;
  std::weak_ptr<Queue> queue;
  GObjectPtr<WebKitPrintOperation> operation{};
  SignalConnection on_failed{};
  SignalConnection on_finished{};
  bool failed = false;
  // WebKit found no page to print: a page that loaded again just then may
  // not have been laid out yet.
  bool nothing_laid_out = false;
};

void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  run->failed = true;
  run->nothing_laid_out =
      error != nullptr &&
      g_error_matches(error, WEBKIT_PRINT_ERROR, WEBKIT_PRINT_ERROR_INVALID_PAGE_RANGE) != FALSE;
}

void on_finished(WebKitPrintOperation*, gpointer data) {
  std::unique_ptr<PrintRun> run(static_cast<PrintRun*>(data));
  // The operation and its handlers end before the print is reported.
  run->on_failed.disconnect();
  run->on_finished.disconnect();
  run->operation = {};
  const PrintStatus status =
      run->failed ? PrintStatus::kPrinterUnavailable : PrintStatus::kSucceeded;
  auto queue = run->queue.lock();
  if (!queue) {
    // The web view's window is gone; the print's report still goes out.
    run->print.completed(HResult{kSOk, {}}, status);
    return;
  }
  switch (queue->prints.print_finished(run->nothing_laid_out, run->print)) {
    case Prints::Finish::kRetry:
      // Once more, first in line, when the page is ready.
      start_next_later(queue);
      return;
    case Prints::Finish::kReport:
      finish(queue, std::move(run->print.completed), status);
      return;
  }
}

void run_print(const std::shared_ptr<Queue>& queue, PendingPrint print) {
  gtk_print_settings_set_printer(print.settings.get(), print.printer.c_str());
  auto run = std::make_unique<PrintRun>(PrintRun{std::move(print), queue->webview, queue});
  run->operation =
      GObjectPtr<WebKitPrintOperation>(webkit_print_operation_new(queue->webview.get()));
  WebKitPrintOperation* operation = run->operation.get();
  webkit_print_operation_set_print_settings(operation, run->print.settings.get());
  webkit_print_operation_set_page_setup(operation, run->print.page_setup.get());
  run->on_failed = SignalConnection(operation, "failed", G_CALLBACK(on_failed), run.get());
  run->on_finished = SignalConnection(operation, "finished", G_CALLBACK(on_finished), run.get());
  // From here the run is its "finished" signal's.
  (void)run.release();
  queue->prints.print_call_begins();
  webkit_print_operation_print(operation);
  for (auto& action : queue->prints.print_call_returned()) post_to_main_loop(std::move(action));
}

// The print service has answered for the print being looked up: `printer`
// is the one it goes to, empty for none.
void printer_answered(const std::shared_ptr<Queue>& queue, const std::string& printer) {
  if (PendingPrint* print = queue->prints.looked_up()) print->printer = printer;
  auto answered = queue->prints.printer_answered(!printer.empty(), loading(*queue));
  switch (answered.answer) {
    case Prints::Answer::kNoneLookedUp:
      return;
    case Prints::Answer::kBackInLine:
      // A load began while the print service was asked: the print goes first
      // in line again, and starts (and asks) once the load is over.
      return;
    case Prints::Answer::kUnavailable:
      // No printer to print on: the print ends unsuccessfully.
      finish(queue, std::move(answered.print->completed), PrintStatus::kPrinterUnavailable);
      return;
    case Prints::Answer::kPrint:
      run_print(queue, std::move(*answered.print));
      return;
  }
}

// The printer a print goes to, from the print service's answer: the named
// one, or the default; none when the service did not answer (WebKit would
// then wait for it on the main thread), has no default, or the name is not
// one a printer can have.
std::string printer_for(const std::string& named,
                        const Result<std::vector<os::PrinterDestination>>& destinations) {
  if (!destinations) return {};
  // No printer's name holds a NUL; handed on, the name would end there and
  // could name another printer.
  if (named.find('\0') != std::string::npos) return {};
  if (!named.empty()) return named;
  for (const auto& destination : *destinations) {
    if (destination.is_default) return destination.name;
  }
  return {};
}

void start_next(const std::shared_ptr<Queue>& queue) {
  if (queue->prints.start_next(loading(*queue)) == Prints::Next::kWait) return;
  // The print service is asked first, off the main thread and within the
  // request limit: for the default printer's name (WebKit prints nothing
  // without a name, even when the system has a default), and to learn that it
  // answers at all. The print itself stays here.
  const std::weak_ptr<Queue> weak = queue;
  const auto deadline = os::RequestDeadline::from_now(queue->prints.looked_up()->request_limit);
  asio::post(runtime::blocking_pool(),
             [weak, deadline, named = queue->prints.looked_up()->printer] {
               auto printer = printer_for(named, os::list_printer_destinations(deadline));
               post_to_main_loop([weak, printer = std::move(printer)] {
                 // The web view is gone: the print went with it.
                 if (auto alive = weak.lock()) printer_answered(alive, printer);
               });
             });
}

}  // namespace

GtkPrintView::GtkPrintView(WebKitWebView* webview)
    : webview_(webview), queue_(std::make_shared<Queue>()) {
  queue_->self = queue_;
  queue_->webview = GObjectPtr<WebKitWebView>::ref(webview);
  queue_->loading_changed =
      SignalConnection(webview, "notify::is-loading", G_CALLBACK(on_loading_changed), queue_.get());
}

GtkPrintView::~GtkPrintView() = default;

void GtkPrintView::outside_print_call(std::function<void()> action) {
  if (queue_->prints.outside_print_call(action) == Prints::Outside::kNow) action();
}

bool GtkPrintView::idle() const {
  return queue_->prints.idle(loading(*queue_));
}

HResult GtkPrintView::need_settings() const {
  if (!settings_ || !page_setup_) return HResult{kEPointer, {}};
  return HResult{kSOk, {}};
}

HResult GtkPrintView::query_print_interface() {
  if (webview_ == nullptr) return HResult{kENoInterface, {}};
  return HResult{kSOk, {}};
}

HResult GtkPrintView::create_print_settings() {
  settings_ = GObjectPtr<GtkPrintSettings>(gtk_print_settings_new());
  page_setup_ = GObjectPtr<GtkPageSetup>(gtk_page_setup_new());
  printer_.clear();
  return HResult{kSOk, {}};
}

HResult GtkPrintView::set_should_print_header_and_footer(bool) {
  // WebKitGTK prints no header or footer.
  return need_settings();
}

HResult GtkPrintView::set_should_print_backgrounds(bool on) {
  webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(webview_), on);
  return need_settings();
}

HResult GtkPrintView::set_margin_top(double inches) {
  if (auto ok = need_settings(); ok.failed()) return ok;
  gtk_page_setup_set_top_margin(page_setup_.get(), inches * kMillimetresPerInch, GTK_UNIT_MM);
  return HResult{kSOk, {}};
}

HResult GtkPrintView::set_margin_bottom(double inches) {
  if (auto ok = need_settings(); ok.failed()) return ok;
  gtk_page_setup_set_bottom_margin(page_setup_.get(), inches * kMillimetresPerInch, GTK_UNIT_MM);
  return HResult{kSOk, {}};
}

HResult GtkPrintView::set_margin_left(double inches) {
  if (auto ok = need_settings(); ok.failed()) return ok;
  gtk_page_setup_set_left_margin(page_setup_.get(), inches * kMillimetresPerInch, GTK_UNIT_MM);
  return HResult{kSOk, {}};
}

HResult GtkPrintView::set_margin_right(double inches) {
  if (auto ok = need_settings(); ok.failed()) return ok;
  gtk_page_setup_set_right_margin(page_setup_.get(), inches * kMillimetresPerInch, GTK_UNIT_MM);
  return HResult{kSOk, {}};
}

HResult GtkPrintView::set_printer_name(const std::string& name) {
  if (auto ok = need_settings(); ok.failed()) return ok;
  printer_ = name;
  return HResult{kSOk, {}};
}

HResult GtkPrintView::print(std::chrono::milliseconds request_limit, PrintCompleted completed) {
  if (auto ok = need_settings(); ok.failed()) return ok;
  // The print takes this call's settings with it: a later print's settings
  // start afresh.
  queue_->prints.add(PendingPrint{std::move(settings_), std::move(page_setup_), printer_,
                                  request_limit, std::move(completed)});
  printer_.clear();
  // The print starts after this call has returned, its turn come.
  start_next_later(queue_);
  return HResult{kSOk, {}};
}

}  // namespace lumivane::shell::gtk
