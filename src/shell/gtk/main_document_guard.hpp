#pragma once
// The window shell's side of the main-document guard: the web-process module
// decides a guarded page's main-document requests with the navigation policy
// before they leave (frames and other resources pass). Without the module the
// navigation filter still refuses those loads, but only once their request
// has left.

#include <webkit2/webkit2.h>

namespace lumivane::shell::gtk {

// Guards the main document of `webview`'s page. Call before its first load.
void guard_main_document(WebKitWebView* webview);

}  // namespace lumivane::shell::gtk
