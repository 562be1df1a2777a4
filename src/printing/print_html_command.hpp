#pragma once
// The "print_html" command: prints a page's HTML document silently.

#include "runtime/runtime.hpp"
#include "shell/page_call.hpp"

namespace lumivane::printing {

runtime::Task<void> print_html(shell::PageCall call);

}  // namespace lumivane::printing
