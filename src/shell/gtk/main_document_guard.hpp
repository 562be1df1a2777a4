#pragma once
// The window shell's side of the main-document guard: a module loaded into
// every web process that decides a guarded page's main-document requests with
// the navigation policy before they leave (frames and other resources pass).
// The module lies in a folder next to the program; without it the navigation
// filter still refuses those loads, but only once their request has left.

#include <webkit2/webkit2.h>

namespace lumivane::shell::gtk {

// Has every web process of `context` load the guard module.
void load_main_document_guard(WebKitWebContext* context);

// Guards the main document of `webview`'s page. Call before its first load.
void guard_main_document(WebKitWebView* webview);

}  // namespace lumivane::shell::gtk
