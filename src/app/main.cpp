/*
 * Names the main thread, then runs the application on the GTK window shell.
 */
#include "app/run_app.hpp"
#include "os/thread.hpp"
#include "shell/gtk/gtk_shell.hpp"

int main() {
  lumivane::os::name_main_thread("main");
  lumivane::app::run_app(&lumivane::shell::gtk::make_gtk_shell);
}
