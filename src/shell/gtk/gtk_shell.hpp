#pragma once
// The GTK 3 + WebKitGTK window shell: the backend the client runs on Linux.

#include <memory>

#include "base/result.hpp"
#include "config/app_context.hpp"
#include "shell/shell.hpp"

namespace lumivane::shell::gtk {

// Made on the main thread, which becomes GTK's; fails when no display can be
// opened. Fits shell::ShellFactory.
Result<std::shared_ptr<Shell>> make_gtk_shell(ShellParts parts, config::AppContext context);

}  // namespace lumivane::shell::gtk
