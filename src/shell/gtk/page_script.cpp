/*
 * Hands a script to a page either through WebKit's evaluation call or as a run-page-script message
 * to the web-process module. Neither path passes a callback, so the outcome is dropped.
 */
#include "shell/gtk/page_script.hpp"

#include "shell/gtk/web_process_messages.hpp"

namespace lumivane::shell::gtk {

void run_page_script(WebKitWebView* webview, std::string_view script, bool through_module) {
  if (!through_module) {
    webkit_web_view_evaluate_javascript(webview, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return;
  }
  // Built from the view's length with one-byte elements, so the script need not end in NUL.
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, script.data(), script.size(), 1);
  webkit_web_view_send_message_to_page(
      webview, webkit_user_message_new(kRunPageScriptMessage, bytes), nullptr, nullptr, nullptr);
}

}  // namespace lumivane::shell::gtk
