#pragma once
// The print call: run on the main thread with the print window's web view, it
// sets up the print service and starts the print.

#include <string>

#include "printing/print_result.hpp"
#include "shell/native_webview.hpp"

namespace lumivane::printing {

struct PrintCall {
  std::string printer;  // empty: the print service's default printer
  PrintResultSender sender;
  bool a4 = false;
};

// In this order, stopping at the first step that fails: the print interface,
// fresh settings, no header and footer, backgrounds on, the four margins 0 in
// the order top, bottom, left, right (only when `a4` is false), the printer
// name (only when not empty), then the print with a completion handler. A
// failing step sends its text ("<description> (0xXXXXXXXX)") and starts no
// print; a started print's outcome comes from its completion alone.
void print_on_webview(PrintCall call, shell::NativeWebView& webview);

}  // namespace lumivane::printing
