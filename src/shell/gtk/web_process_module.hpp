#pragma once
// The program's module for WebKit's web processes, in the folder
// lumivane-web-process next to the program. It guards the main document of
// the pages the window shell asks it to (main_document_guard.hpp) and runs the
// scripts the shell hands to a page (page_script.hpp).

#include <webkit2/webkit2.h>

namespace lumivane::shell::gtk {

// Has every web process of `context` load the module. False when the module's
// folder is missing: the shell then does without it.
bool load_web_process_module(WebKitWebContext* context);

}  // namespace lumivane::shell::gtk
