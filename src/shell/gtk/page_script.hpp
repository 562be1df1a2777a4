#pragma once
// Running a script in a window's page, in the page's main world; its outcome
// is dropped. WebKit's own evaluation call sets up a JavaScript engine in this
// process on its first use, for a result the shell never reads: about 6 MB
// and a few milliseconds of the main thread, at the start page's first load.
// With the web-process module loaded, the script goes to the page's web
// process as a message instead and runs there. Either way, scripts handed to
// one web view run in the order they were handed over.

#include <webkit2/webkit2.h>

#include <string_view>

namespace lumivane::shell::gtk {

// Runs `script` in `webview`'s page: through the web-process module when
// `through_module`, else with WebKit's evaluation call.
void run_page_script(WebKitWebView* webview, std::string_view script, bool through_module);

}  // namespace lumivane::shell::gtk
