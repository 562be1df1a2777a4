#pragma once
// The main-document guard in the web process. On a guarded page, a main
// document's http(s) request is decided with the navigation policy before it
// is sent, redirects included: the one WebKit marks "Sec-Fetch-Dest: document"
// (secure addresses; a frame's is "iframe"), or, unmarked (plain http), the one
// to the page's own address, which the page takes as its main frame's load
// begins. A refused request is rewritten into its marker address, which fails
// at once; every other request goes on untouched.

#include <webkit2/webkit-web-extension.h>

namespace lumivane::web_process {

// Guards `page` from now on; once is enough.
void guard_main_document(WebKitWebPage* page);

}  // namespace lumivane::web_process
