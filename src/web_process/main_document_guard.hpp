#pragma once
// The main-document guard in the web process. On a guarded page, a main
// document's http(s) request (the one WebKit marks "Sec-Fetch-Dest: document";
// a frame's is "iframe", a resource's something else) is decided with the
// navigation policy before it is sent, redirects included. A refused request
// is rewritten into its marker address, which fails at once; every other
// request goes on untouched.

#include <webkit2/webkit-web-extension.h>

namespace lumivane::web_process {

// Guards `page` from now on; once is enough.
void guard_main_document(WebKitWebPage* page);

}  // namespace lumivane::web_process
