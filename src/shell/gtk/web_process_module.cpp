/*
 * Finds the module folder beside the running program. When the folder exists, the web context
 * points each new web process at it through the initialize-web-extensions signal.
 */
#include "shell/gtk/web_process_module.hpp"

#include <cstdio>
#include <string>

namespace lumivane::shell::gtk {
namespace {

// The module's folder, next to the program.
constexpr char kModuleFolder[] = "lumivane-web-process";

std::string module_folder() {
  g_autofree gchar* program = g_file_read_link("/proc/self/exe", nullptr);
  // If the program's path cannot be read, the bare folder name is used, which resolves against the
  // current directory.
  if (program == nullptr) return kModuleFolder;
  g_autofree gchar* folder = g_path_get_dirname(program);
  g_autofree gchar* path = g_build_filename(folder, kModuleFolder, nullptr);
  return std::string(path);
}

}  // namespace

bool load_web_process_module(WebKitWebContext* context) {
  // Computed once per process; its static storage lets the capture-less handler below use it.
  static const std::string folder = module_folder();
  if (!g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
    std::fprintf(stderr,
                 "lumivane: %s is missing: refused navigations are stopped only after their "
                 "request\n",
                 folder.c_str());
    // Returns before the handler is connected, so web processes start without the module.
    return false;
  }
  g_signal_connect(context, "initialize-web-extensions",
                   G_CALLBACK(+[](WebKitWebContext* web_context, gpointer) {
                     webkit_web_context_set_web_extensions_directory(web_context, folder.c_str());
                   }),
                   nullptr);
  return true;
}

}  // namespace lumivane::shell::gtk
