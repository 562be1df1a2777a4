/*
 * Asks the page's web process to guard its main document by sending the parameterless guard
 * message, with no reply awaited.
 */
#include "shell/gtk/main_document_guard.hpp"

#include "shell/gtk/web_process_messages.hpp"

namespace lumivane::shell::gtk {

void guard_main_document(WebKitWebView* webview) {
  webkit_web_view_send_message_to_page(webview,
                                       webkit_user_message_new(kGuardMainDocumentMessage, nullptr),
                                       nullptr, nullptr, nullptr);
}

}  // namespace lumivane::shell::gtk
