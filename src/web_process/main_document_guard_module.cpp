// The main-document guard, loaded into each web process. On a page the window
// shell guards, a main document's http(s) request (the one WebKit marks
// "Sec-Fetch-Dest: document"; a frame's is "iframe", a resource's something
// else) is decided with the navigation policy before it is sent, redirects
// included. A refused request is rewritten into its marker address, which
// fails at once; every other request goes on untouched.
//
// This is the module's entry point: like the program's main.cpp it is where
// the application's code (the navigation policy) meets the platform's (the
// WebKit web-process API), so it may see both.

#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "app/navigation_policy.hpp"
#include "shell/gtk/guard_marker.hpp"

namespace {

using lumivane::app::decide_navigation;
using lumivane::app::NavigationDecision;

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
  if (address == nullptr || decide_navigation(address) == NavigationDecision::kAllow) return FALSE;
  webkit_uri_request_set_uri(request, lumivane::shell::gtk::refused_marker(address).c_str());
  return FALSE;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message),
                  lumivane::shell::gtk::kGuardMainDocumentMessage) != 0) {
    return FALSE;
  }
  if (g_object_get_data(G_OBJECT(page), kGuardedKey) == nullptr) {
    g_object_set_data(G_OBJECT(page), kGuardedKey, GINT_TO_POINTER(1));
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  }
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
