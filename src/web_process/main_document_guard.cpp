#include "web_process/main_document_guard.hpp"

#include <cstring>

#include "app/navigation_policy.hpp"
#include "shell/gtk/guard_marker.hpp"

namespace lumivane::web_process {
namespace {

constexpr char kGuardedKey[] = "lumivane-guarded";

bool same(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Whether `request` loads the page's main document. A request to a secure
// address says so itself: WebKit marks it "Sec-Fetch-Dest: document", a
// frame's "iframe". A request to a plain-http address carries no such mark;
// it is the main document's when it goes to the page's address, which the
// page takes as soon as its main frame begins a load, before that load's
// request is sent (a redirect's request follows a response from that
// address). The page keeps the address of its main frame's latest load, a
// refused one too, until the next begins, so an unmarked frame or resource
// at that very address is decided alike: allowed where the page is, refused
// where the window was just refused. Waiting instead for the page's address
// to change would miss a load that begins at the address the page has, as
// when a refused link is clicked again: the page's address then stays as it
// is, and WebKit says nothing.
bool is_main_document(WebKitWebPage* page, WebKitURIRequest* request,
                      WebKitURIResponse* redirected) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* destination =
      headers != nullptr ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  if (destination != nullptr) return std::strcmp(destination, "document") == 0;
  const char* page_address = webkit_web_page_get_uri(page);
  if (same(webkit_uri_request_get_uri(request), page_address)) return true;
  return redirected != nullptr && same(webkit_uri_response_get_uri(redirected), page_address);
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected, gpointer) {
  if (!is_main_document(page, request, redirected)) return FALSE;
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
