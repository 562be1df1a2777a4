/*
 * Runs the print service's setup steps on a web view in a fixed order, then starts the print.
 * checked turns the first failed HRESULT into its error text.
 */
#include "printing/print_call.hpp"

#include <utility>

#include "printing/hresult_text.hpp"
#include "printing/print_completion.hpp"

namespace lumivane::printing {
namespace {

Result<void> checked(const shell::HResult& status) {
  if (status.failed()) return make_error(hresult_text(status));
  return success();
}

Result<void> configure_and_print(const PrintCall& call, shell::NativeWebView& webview) {
  if (auto r = checked(webview.query_print_interface()); !r) return r;
  if (auto r = checked(webview.create_print_settings()); !r) return r;
  if (auto r = checked(webview.set_should_print_header_and_footer(false)); !r) return r;
  if (auto r = checked(webview.set_should_print_backgrounds(true)); !r) return r;
  // Margins are set to zero only when a4 is false. With a4 set, they stay as the fresh settings
  // have them.
  if (!call.a4) {
    if (auto r = checked(webview.set_margin_top(0.0)); !r) return r;
    if (auto r = checked(webview.set_margin_bottom(0.0)); !r) return r;
    if (auto r = checked(webview.set_margin_left(0.0)); !r) return r;
    if (auto r = checked(webview.set_margin_right(0.0)); !r) return r;
  }
  if (!call.printer.empty()) {
    if (auto r = checked(webview.set_printer_name(call.printer)); !r) return r;
  }
  // The completion handler gets its own copy of the sender, so the outcome of a started print is
  // reported through that copy alone.
  return checked(webview.print(make_print_completed_handler(PrintCompletion{call.sender})));
}

}  // namespace

void print_on_webview(PrintCall call, shell::NativeWebView& webview) {
  auto started = configure_and_print(call, webview);
  // Only a setup failure is sent from here, and whatever try_send reports is ignored.
  if (!started) (void)call.sender.try_send(started.take_error());
  // `call` and its sender end here.
}

}  // namespace lumivane::printing
