#pragma once
// The print service of a WebKitGTK web view: WebKit's print operation, run
// without a dialog on the settings the print sequence makes.
//
// A web view prints one document at a time, and never while it loads a page:
// WebKit does not survive a print operation started while another one of the
// same web view is under way or finishing, or while a new page replaces the
// old one. A print asked for meanwhile waits for its turn and runs when the
// one before it has ended and no load is under way, if the web view is still
// there; prints still waiting when the web view goes are dropped unrun, their
// completion handlers with them. A print that finds nothing laid out to print
// (the page had just loaded again) is tried once more.
//
// Before each print the print service is asked for its printers on the
// blocking threads, never on the main thread, within the print's request
// limit: without a printer name the print goes to the default one; no default,
// or no answer, ends the print as unavailable without starting it.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/print_steps.hpp"

namespace lumivane::shell::gtk {

class GtkPrintView final : public PrintSteps {
 public:
  explicit GtkPrintView(WebKitWebView* webview);
  ~GtkPrintView() override;
  GtkPrintView(const GtkPrintView&) = delete;
  GtkPrintView& operator=(const GtkPrintView&) = delete;

  HResult query_print_interface() override;
  HResult create_print_settings() override;
  HResult set_should_print_header_and_footer(bool on) override;
  HResult set_should_print_backgrounds(bool on) override;
  HResult set_margin_top(double inches) override;
  HResult set_margin_bottom(double inches) override;
  HResult set_margin_left(double inches) override;
  HResult set_margin_right(double inches) override;
  HResult set_printer_name(const std::string& name) override;
  HResult print(std::chrono::milliseconds request_limit, PrintCompleted completed) override;

  // Runs `action` (which may destroy this view's window) now, or, while WebKit
  // is starting a print of this view, once that call has returned: starting a
  // print may run the main loop, and the web view must outlive the call.
  void outside_print_call(std::function<void()> action);

  // No print is waiting, under way or finishing, and no page is loading.
  bool idle() const;

  // The prints of one web view, one at a time (main thread only).
  struct Queue;

 private:
  HResult need_settings() const;

  WebKitWebView* webview_;  // owned by its window
  GObjectPtr<GtkPrintSettings> settings_;
  GObjectPtr<GtkPageSetup> page_setup_;
  std::string printer_;
  std::shared_ptr<Queue> queue_;
};

}  // namespace lumivane::shell::gtk
