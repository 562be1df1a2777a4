/*
 * Connects one web view's load, resource, policy and window-creation signals to a guard that puts
 * main-document addresses to the window's filter. refused_load_ keeps the one refused address of
 * the current load, so that load's later signals (failure, response) are answered from it. A new
 * main resource clears it. The guard owns its connections, so no handler runs after it is gone.
 */
#include "shell/gtk/navigation_guard.hpp"

#include <utility>

#include "shell/gtk/guard_marker.hpp"

namespace lumivane::shell::gtk {

NavigationGuard::NavigationGuard(WebKitWebView* webview, Allows allows)
    : webview_(webview), allows_(std::move(allows)) {
  connections_.emplace_back(webview, "load-failed", G_CALLBACK(&on_load_failed), this);
  connections_.emplace_back(webview, "resource-load-started", G_CALLBACK(&on_resource_load_started),
                            this);
  connections_.emplace_back(webview, "decide-policy", G_CALLBACK(&on_decide_policy), this);
  connections_.emplace_back(webview, "create", G_CALLBACK(&on_create), this);
}

bool NavigationGuard::refused_load_ended() {
  if (refused_load_.empty()) return false;
  refused_load_.clear();
  return true;
}

bool NavigationGuard::refuses(const char* uri) {
  if (uri == nullptr) return false;
  if (refused_load_ == uri) return true;
  if (allows_(uri)) return false;
  refused_load_ = uri;
  return true;
}

void NavigationGuard::open_in_place(const char* uri) {
  if (uri == nullptr) return;
  // Calls the filter directly, not refuses(), so a refused new-window address is not remembered as
  // a refused load of this page.
  if (allows_(uri)) webkit_web_view_load_uri(webview_, uri);
}

void NavigationGuard::on_resource_load_started(WebKitWebView* webview, WebKitWebResource* resource,
                                               WebKitURIRequest* request, gpointer data) {
  // Frames and other subresources pass untouched; only the main resource's start is decided.
  if (resource != webkit_web_view_get_main_resource(webview)) return;
  auto* guard = static_cast<NavigationGuard*>(data);
  // Cleared first, so each new main-document load is put to the filter, even one to an address
  // refused before.
  guard->refused_load_.clear();
  // If the stopped load then fails, on_load_failed finds its address in refused_load_ and returns
  // TRUE, so no error page is shown.
  if (guard->refuses(webkit_uri_request_get_uri(request))) webkit_web_view_stop_loading(webview);
}

// A load that failed before it was decided (a redirect to an unreachable
// site) is decided now; a refused load shows no error page either way. A load
// the web process refused before sending its request fails at its marker
// address, which names the refused one.
gboolean NavigationGuard::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*,
                                         gpointer data) {
  auto* guard = static_cast<NavigationGuard*>(data);
  // A null address is read as empty, which is no marker. The marker's address goes through
  // refuses() so the filter sees it once, but the result is dropped: a marker load never gets an
  // error page.
  if (auto refused = refused_address(uri ? uri : "")) {
    (void)guard->refuses(refused->c_str());
    return TRUE;
  }
  // TRUE for a refused address keeps WebKit's error page from showing; an allowed load's failure
  // shows as usual.
  return guard->refuses(uri) ? TRUE : FALSE;
}

gboolean NavigationGuard::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer data) {
  auto* guard = static_cast<NavigationGuard*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      guard->open_in_place(
          webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
      // The new-window request itself is always ignored, whatever open_in_place did.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // Decided already when the load began; a redirect's target is decided
      // here, before the main document is shown.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // Responses of frames and subresources are left to WebKit's default.
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      const char* uri =
          webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (!guard->refuses(uri)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      // Navigation actions fall to WebKit's default; the main document is decided at
      // resource-load-started instead.
      return FALSE;
  }
}

GtkWidget* NavigationGuard::on_create(WebKitWebView*, WebKitNavigationAction* action,
                                      gpointer data) {
  static_cast<NavigationGuard*>(data)->open_in_place(
      webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  // Returning no widget means no new web view is made.
  return nullptr;
}

}  // namespace lumivane::shell::gtk
