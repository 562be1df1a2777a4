#pragma once
// The built-in origin in WebKit: its scheme answered from the embedded-file
// table, and registered secure (a hosted https page may use its scripts) and
// CORS-enabled.

#include <webkit2/webkit2.h>

#include <string>

#include "config/embedded_file_table.hpp"

namespace lumivane::shell::gtk {

// Serves the scheme for every web view of `context` from `files`, which
// outlives the context (the table is the program's own, built in).
void register_builtin_scheme(WebKitWebContext* context, const config::EmbeddedFileTable& files);

// The built-in origin's address of `path` (with or without its leading "/").
std::string builtin_url(const std::string& path);

}  // namespace lumivane::shell::gtk
