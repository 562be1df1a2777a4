// The program's module, loaded into each web process. It answers the window
// shell's messages to a page: guard the page's main document, and run a
// script in the page.
//
// This is the module's entry point: like the program's main.cpp it is where
// the application's code (the navigation policy, through the guard) meets the
// platform's (the WebKit web-process API).

#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "shell/gtk/web_process_messages.hpp"
#include "web_process/main_document_guard.hpp"
#include "web_process/page_script_runner.hpp"

namespace {

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  if (std::strcmp(name, lumivane::shell::gtk::kGuardMainDocumentMessage) == 0) {
    lumivane::web_process::guard_main_document(page);
    return TRUE;
  }
  if (std::strcmp(name, lumivane::shell::gtk::kRunPageScriptMessage) == 0) {
    lumivane::web_process::run_page_script(page, webkit_user_message_get_parameters(message));
    return TRUE;
  }
  return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
