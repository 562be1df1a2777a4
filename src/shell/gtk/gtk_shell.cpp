#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>

#include "shell/gtk/gtk_shell_backend.hpp"

namespace lumivane::shell::gtk {

Result<std::shared_ptr<Shell>> make_gtk_shell(ShellParts parts, config::AppContext context) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return make_error("failed to initialize GTK: no display could be opened");
  }
  return std::shared_ptr<Shell>(std::make_shared<GtkShell>(std::move(parts), std::move(context)));
}

}  // namespace lumivane::shell::gtk
