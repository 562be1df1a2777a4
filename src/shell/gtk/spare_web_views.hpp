#pragma once
// Web views of hidden windows that are gone, kept for the next ones: WebKit
// keeps some 20 KiB of every web view it has made until the process ends, so
// print windows reuse a few web views rather than make one each. A kept web
// view has its load stopped and its web process ended: nothing of its page is
// left for the next window. Main thread only.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "shell/gtk/gobject_ptr.hpp"

namespace lumivane::shell::gtk {

// A web view with the content manager it was made with (the bridge and the
// page scripts are installed there).
struct SpareWebView {
  GObjectPtr<WebKitWebView> webview;
  GObjectPtr<WebKitUserContentManager> content;
};

class SpareWebViews {
 public:
  static constexpr std::size_t kMost = 4;

  bool has_room() const { return spares_.size() < kMost; }
  // Stops the web view's load and ends its web process, and keeps it. Its
  // handlers are disconnected already; it may still be in its window.
  void keep(SpareWebView spare);
  // The web view kept last, if any.
  std::optional<SpareWebView> take();

 private:
  std::vector<SpareWebView> spares_;
};

}  // namespace lumivane::shell::gtk
