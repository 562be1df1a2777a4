#include "printing/print_completion.hpp"

#include <memory>
#include <optional>
#include <utility>

namespace lumivane::printing {

void on_print_completed(const PrintCompletion& completion, const shell::HResult& error,
                        shell::PrintStatus status) {
  if (error.failed() || status != shell::PrintStatus::kSucceeded) {
    (void)completion.sender.try_send(make_error("printer_unavailable"));
  } else {
    (void)completion.sender.try_send(success());
  }
}

shell::NativeWebView::PrintCompleted make_print_completed_handler(PrintCompletion completion) {
  // The handler may be copied; the copies share the one completion. The
  // print service calls it on the main thread only.
  auto pending = std::make_shared<std::optional<PrintCompletion>>(std::move(completion));
  return [pending](shell::HResult error, shell::PrintStatus status) {
    if (!pending->has_value()) return;
    const PrintCompletion once = std::move(**pending);
    pending->reset();
    on_print_completed(once, error, status);
  };
}

}  // namespace lumivane::printing
