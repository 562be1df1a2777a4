#pragma once
// The navigation filter's guard on one web view: it decides where the main
// document goes and keeps a new window from opening.
//
// A navigation request does not tell the main document from an embedded
// frame, and its response comes late or never (an unreachable site gives
// none). The web view does name its main resource as soon as that resource's
// load begins, so the filter is asked then; a refused load is stopped at once,
// before anything of it is shown, and the page that was shown stays. Frames of
// any host load in place. A redirect of the main resource is decided at its
// response, or, when it gets none, when it fails. The guard in the web process
// has already kept a refused main document's request from being sent (its
// load fails at a marker address); without the guard module the request is
// cancelled here, after it has left. A request for a new window opens none: an
// address the window may show loads in place, any other goes through the same
// decision as a navigation. Main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/gtk/signal_connection.hpp"

namespace lumivane::shell::gtk {

class NavigationGuard {
 public:
  // Whether the main document may go to `uri` (the window's navigation
  // filter); a refused https address goes to the system's browser there.
  using Allows = std::function<bool(const std::string& uri)>;

  NavigationGuard(WebKitWebView* webview, Allows allows);
  NavigationGuard(const NavigationGuard&) = delete;
  NavigationGuard& operator=(const NavigationGuard&) = delete;

  // At the end of a main-document load: true when the load was a refused one
  // (it has shown nothing), which the guard then forgets.
  bool refused_load_ended();

 private:
  // Whether the main document's load of `uri` is refused. A load refused
  // already is not put to the filter again, so that its address is handed to
  // the browser once.
  bool refuses(const char* uri);
  void open_in_place(const char* uri);

  static void on_resource_load_started(WebKitWebView* webview, WebKitWebResource* resource,
                                       WebKitURIRequest* request, gpointer data);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*,
                                 gpointer data);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data);

  WebKitWebView* webview_;  // the window's, which owns this guard
  Allows allows_;
  // The address of the main document's load that the filter refused, until
  // that load has ended.
  std::string refused_load_;
  std::vector<SignalConnection> connections_;
};

}  // namespace lumivane::shell::gtk
