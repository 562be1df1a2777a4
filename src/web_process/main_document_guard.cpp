#include "web_process/main_document_guard.hpp"

#include <cstring>

#include "app/navigation_policy.hpp"
#include "shell/gtk/guard_marker.hpp"

namespace lumivane::web_process {
namespace {

constexpr char kGuardedKey[] = "lumivane-guarded";

bool is_main_document(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* destination =
      headers != nullptr ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  return destination != nullptr && std::strcmp(destination, "document") == 0;
}

gboolean on_send_request(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  if (!is_main_document(request)) return FALSE;
  const char* address = webkit_uri_request_get_uri(request);
  if (address == nullptr || app::decide_navigation(address) == app::NavigationDecision::kAllow) {
    return FALSE;
  }
  webkit_uri_request_set_uri(request, shell::gtk::refused_marker(address).c_str());
  return FALSE;
}

}  // namespace

void guard_main_document(WebKitWebPage* page) {
  if (g_object_get_data(G_OBJECT(page), kGuardedKey) != nullptr) return;
  g_object_set_data(G_OBJECT(page), kGuardedKey, GINT_TO_POINTER(1));
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace lumivane::web_process
