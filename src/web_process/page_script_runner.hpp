#pragma once
// Runs the scripts the window shell hands to a page, in the web process: in
// the main frame's main world, as WebKit's evaluation call would; the outcome,
// an exception included, is dropped.

#include <webkit2/webkit-web-extension.h>

namespace lumivane::web_process {

// Runs the script that `parameters` (the message's bytes) carry in `page`.
void run_page_script(WebKitWebPage* page, GVariant* parameters);

}  // namespace lumivane::web_process
