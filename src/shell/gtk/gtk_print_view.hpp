#pragma once
// The print service of a WebKitGTK web view: WebKit's print operation, run
// without a dialog on the settings the print sequence makes.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/native_webview.hpp"

namespace lumivane::shell::gtk {

class GtkPrintView final : public NativeWebView {
 public:
  explicit GtkPrintView(WebKitWebView* webview) : webview_(webview) {}

  HResult query_print_interface() override;
  HResult create_print_settings() override;
  HResult set_should_print_header_and_footer(bool on) override;
  HResult set_should_print_backgrounds(bool on) override;
  HResult set_margin_top(double inches) override;
  HResult set_margin_bottom(double inches) override;
  HResult set_margin_left(double inches) override;
  HResult set_margin_right(double inches) override;
  HResult set_printer_name(const std::string& name) override;
  HResult print(PrintCompleted completed) override;

 private:
  HResult need_settings() const;

  WebKitWebView* webview_;  // owned by its window
  GObjectPtr<GtkPrintSettings> settings_;
  GObjectPtr<GtkPageSetup> page_setup_;
  std::string printer_;
};

}  // namespace lumivane::shell::gtk
