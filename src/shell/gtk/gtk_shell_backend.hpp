#pragma once
// The GTK 3 + WebKitGTK backend of the window shell: each window a GtkWindow
// holding one WebKitWebView, with the command bridge's script messages, page
// loads and navigation decided as Shell says, on GTK's main loop. Made on the
// main thread after GTK has been initialised (make_gtk_shell does both).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "config/app_context.hpp"
#include "shell/gtk/spare_web_views.hpp"
#include "shell/shell.hpp"

namespace lumivane::shell::gtk {

class GtkShell final : public Shell {
 public:
  GtkShell(ShellParts parts, config::AppContext context);
  ~GtkShell() override;

 protected:
  Result<void> create_window_impl(const WindowOptions& options) override;
  void destroy_window_impl(const std::string& label) override;
  void eval_impl(const std::string& label, const std::string& script) override;
  PrintSteps* print_steps_impl(const std::string& label) override;
  bool post_to_main_impl(std::function<void()> task) override;
  [[noreturn]] void run_loop_impl() override;
  void quit_loop_impl() override;
  [[noreturn]] void restart_impl() override;

 private:
  // A window's native parts and what the backend follows of its page.
  struct NativeWindow;

  void build_native(NativeWindow& native, const WindowOptions& options);
  void keep_spare(const std::string& label);

  static void add_script(WebKitUserContentManager* content, const std::string& source,
                         const char* world);
  static void on_destroy(GtkWidget*, gpointer data);
  static void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data);

  std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> natives_;
  // Whether the web processes load the program's module (page scripts then
  // run through it).
  bool module_loaded_ = false;
  // Web views of hidden windows that are gone, for the next ones.
  SpareWebViews spares_;
};

}  // namespace lumivane::shell::gtk
