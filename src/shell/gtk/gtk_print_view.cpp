#include "shell/gtk/gtk_print_view.hpp"

#include <asio/post.hpp>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "os/print_limits.hpp"
#include "os/printers.hpp"
#include "runtime/blocking.hpp"
#include "shell/gtk/main_loop.hpp"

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
  // Tried once already and found nothing laid out to print.
  bool tried = false;
};

}  // namespace

struct GtkPrintView::Queue {
  Queue() = default;
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;
  ~Queue() {
    if (loading_handler != 0) g_signal_handler_disconnect(webview.get(), loading_handler);
  }

  std::weak_ptr<Queue> self;
  GObjectPtr<WebKitWebView> webview;
  // Watches the web view's loading: a print waits until no load is under way.
  gulong loading_handler = 0;
  // A print is under way: the print service is being asked for its printer,
  // or WebKit is printing it.
  bool busy = false;
  // Prints WebKit has started and not yet reported finished.
  int printing = 0;
  // WebKit is starting a print; what must wait for that call to return.
  bool in_print_call = false;
  std::vector<std::function<void()>> after_print_call;
  // The print whose printer the print service is being asked for.
  std::optional<PendingPrint> looking_up;
  std::deque<PendingPrint> waiting;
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
  queue->busy = false;
  start_next_later(queue);
}

struct PrintRun {
  PendingPrint print;
  // Held until the print has ended: the window may be destroyed while its
  // print is under way.
  GObjectPtr<WebKitWebView> webview;
  std::weak_ptr<Queue> queue;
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

void on_finished(WebKitPrintOperation* operation, gpointer data) {
  std::unique_ptr<PrintRun> run(static_cast<PrintRun*>(data));
  g_signal_handlers_disconnect_by_data(operation, data);
  g_object_unref(operation);
  const PrintStatus status =
      run->failed ? PrintStatus::kPrinterUnavailable : PrintStatus::kSucceeded;
  auto queue = run->queue.lock();
  if (queue) --queue->printing;
  if (!queue) {
    // The web view's window is gone; the print's report still goes out.
    run->print.completed(HResult{kSOk, {}}, status);
    return;
  }
  if (run->nothing_laid_out && !run->print.tried) {
    // Once more, first in line, when the page is ready.
    run->print.tried = true;
    queue->waiting.push_front(std::move(run->print));
    queue->busy = false;
    start_next_later(queue);
    return;
  }
  finish(queue, std::move(run->print.completed), status);
}

void run_print(const std::shared_ptr<Queue>& queue, PendingPrint print) {
  if (loading(*queue)) {
    // A load began while the print service was asked: the print goes first
    // in line again, and starts (and asks) once the load is over.
    queue->waiting.push_front(std::move(print));
    queue->busy = false;
    return;
  }
  if (print.printer.empty()) {
    // No printer to print on: the print ends unsuccessfully.
    finish(queue, std::move(print.completed), PrintStatus::kPrinterUnavailable);
    return;
  }
  gtk_print_settings_set_printer(print.settings.get(), print.printer.c_str());
  WebKitPrintOperation* operation = webkit_print_operation_new(queue->webview.get());
  webkit_print_operation_set_print_settings(operation, print.settings.get());
  webkit_print_operation_set_page_setup(operation, print.page_setup.get());
  auto* run = new PrintRun{std::move(print), queue->webview, queue};
  g_signal_connect(operation, "failed", G_CALLBACK(on_failed), run);
  g_signal_connect(operation, "finished", G_CALLBACK(on_finished), run);
  ++queue->printing;
  queue->in_print_call = true;
  webkit_print_operation_print(operation);
  queue->in_print_call = false;
  for (auto& action : std::exchange(queue->after_print_call, {}))
    post_to_main_loop(std::move(action));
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
  if (queue->busy || queue->waiting.empty() || loading(*queue)) return;
  queue->busy = true;
  // The print service is asked first, off the main thread and within the
  // request limit: for the default printer's name (WebKit prints nothing
  // without a name, even when the system has a default), and to learn that it
  // answers at all. The print itself stays here.
  queue->looking_up = std::move(queue->waiting.front());
  queue->waiting.pop_front();
  const std::weak_ptr<Queue> weak = queue;
  const auto deadline = os::RequestDeadline::from_now(queue->looking_up->request_limit);
  asio::post(runtime::blocking_pool(), [weak, deadline, named = queue->looking_up->printer] {
    auto printer = printer_for(named, os::list_printer_destinations(deadline));
    post_to_main_loop([weak, printer = std::move(printer)] {
      auto alive = weak.lock();
      // The web view is gone: the print went with it.
      if (!alive || !alive->looking_up) return;
      PendingPrint print = std::move(*alive->looking_up);
      alive->looking_up.reset();
      print.printer = printer;
      run_print(alive, std::move(print));
    });
  });
}

}  // namespace

GtkPrintView::GtkPrintView(WebKitWebView* webview)
    : webview_(webview), queue_(std::make_shared<Queue>()) {
  queue_->self = queue_;
  queue_->webview = GObjectPtr<WebKitWebView>::ref(webview);
  queue_->loading_handler =
      g_signal_connect(webview, "notify::is-loading", G_CALLBACK(on_loading_changed), queue_.get());
}

GtkPrintView::~GtkPrintView() = default;

void GtkPrintView::outside_print_call(std::function<void()> action) {
  if (queue_->in_print_call) {
    queue_->after_print_call.push_back(std::move(action));
    return;
  }
  action();
}

bool GtkPrintView::idle() const {
  return !queue_->busy && !queue_->in_print_call && queue_->waiting.empty() &&
         queue_->printing == 0 && !loading(*queue_);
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
  queue_->waiting.push_back(PendingPrint{std::move(settings_), std::move(page_setup_), printer_,
                                         request_limit, std::move(completed)});
  printer_.clear();
  // The print starts after this call has returned, its turn come.
  start_next_later(queue_);
  return HResult{kSOk, {}};
}

}  // namespace lumivane::shell::gtk
