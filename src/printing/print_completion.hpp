#pragma once
// The end of a started print: the print service reports an error code and a
// status once, and the outcome goes to the print command.

#include "printing/print_result.hpp"
#include "shell/native_webview.hpp"

namespace lumivane::printing {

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
shell::NativeWebView::PrintCompleted make_print_completed_handler(PrintCompletion completion);

}  // namespace lumivane::printing
