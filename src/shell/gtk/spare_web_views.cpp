/*
 * Stores web views whose loads are stopped and whose web processes are ended, and hands them back
 * last kept first. keep does not check has_room itself.
 */
#include "shell/gtk/spare_web_views.hpp"

#include <utility>

namespace lumivane::shell::gtk {

void SpareWebViews::keep(SpareWebView spare) {
  webkit_web_view_stop_loading(spare.webview.get());
  webkit_web_view_terminate_web_process(spare.webview.get());
  spares_.push_back(std::move(spare));
}

std::optional<SpareWebView> SpareWebViews::take() {
  if (spares_.empty()) return std::nullopt;
  SpareWebView spare = std::move(spares_.back());
  spares_.pop_back();
  return spare;
}

}  // namespace lumivane::shell::gtk
