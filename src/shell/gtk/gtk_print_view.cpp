#include "shell/gtk/gtk_print_view.hpp"

#include <memory>

#include "os/printers.hpp"

namespace lumivane::shell::gtk {
namespace {

constexpr double kMillimetresPerInch = 25.4;

struct PrintRun {
  NativeWebView::PrintCompleted completed;
  // Held until the print has ended: the window may be destroyed while a print
  // is under way (a later job's print, once the first outcome has closed it).
  GObjectPtr<WebKitWebView> webview;
  bool failed = false;
};

void on_failed(WebKitPrintOperation*, GError*, gpointer data) {
  static_cast<PrintRun*>(data)->failed = true;
}

void on_finished(WebKitPrintOperation* operation, gpointer data) {
  std::unique_ptr<PrintRun> run(static_cast<PrintRun*>(data));
  g_signal_handlers_disconnect_by_data(operation, data);
  auto completed = std::move(run->completed);
  completed(HResult{kSOk, {}},
            run->failed ? PrintStatus::kPrinterUnavailable : PrintStatus::kSucceeded);
  g_object_unref(operation);
}

}  // namespace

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

HResult GtkPrintView::print(PrintCompleted completed) {
  if (auto ok = need_settings(); ok.failed()) return ok;
  std::string printer = printer_;
  if (printer.empty()) {
    // WebKit prints nothing without a printer name, even when the system has a
    // default: name the default printer explicitly.
    if (auto fallback = os::default_printer_name()) printer = *fallback;
  }
  if (printer.empty()) {
    // No printer to print on: the print ends at once, unsuccessfully, after
    // this call has returned.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          std::unique_ptr<PrintCompleted> done(static_cast<PrintCompleted*>(data));
          (*done)(HResult{kSOk, {}}, PrintStatus::kPrinterUnavailable);
          return G_SOURCE_REMOVE;
        },
        new PrintCompleted(std::move(completed)), nullptr);
    return HResult{kSOk, {}};
  }
  gtk_print_settings_set_printer(settings_.get(), printer.c_str());

  WebKitPrintOperation* operation = webkit_print_operation_new(webview_);
  webkit_print_operation_set_print_settings(operation, settings_.get());
  webkit_print_operation_set_page_setup(operation, page_setup_.get());
  auto* run = new PrintRun{std::move(completed), GObjectPtr<WebKitWebView>::ref(webview_)};
  g_signal_connect(operation, "failed", G_CALLBACK(on_failed), run);
  g_signal_connect(operation, "finished", G_CALLBACK(on_finished), run);
  webkit_print_operation_print(operation);
  return HResult{kSOk, {}};
}

}  // namespace lumivane::shell::gtk
