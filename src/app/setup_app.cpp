/*
 * Builds the main window from a start address that carries the stored language code, with a fixed
 * size, user agent and navigation filter. It then starts the update flow as a detached task that
 * owns the handle and the new window.
 */
#include "app/setup_app.hpp"

#include <string>

#include "app/language_code.hpp"
#include "app/main_navigation_filter.hpp"
#include "config/window_labels.hpp"
#include "runtime/runtime.hpp"
#include "update/update_flow.hpp"

namespace lumivane::app {

std::string start_url(std::string_view language_code) {
  // The code is appended without escaping: "de" gives "index.html?lang=de".
  return std::string(kStartUrlPrefix) + std::string(language_code);
}

shell::WindowOptions main_window_options(std::string start_address, const shell::AppHandle& app) {
  shell::WindowOptions options;
  options.label = std::string(config::kMainWindowLabel);
  options.address = shell::WebviewAddress::built_in(std::move(start_address));
  options.title = "Lumivane";
  options.inner_size = MAIN_WINDOW_SIZE;
  options.min_inner_size = MAIN_WINDOW_MIN_SIZE;
  options.centred = true;
  options.user_agent = std::string(DESKTOP_USER_AGENT);
  // The filter keeps its own copy of the handle so that it can reach the opener service.
  options.navigation_filter = MainNavigationFilter(app);
  // Closing the main window ends the program.
  options.quits_on_close = true;
  return options;
}

Result<void> setup_app(const shell::AppHandle& handle) {
  auto code = read_language_code();
  auto window = handle.build_window(main_window_options(start_url(code), handle));
  // A failed window build ends setup before any update task is spawned.
  if (!window) return window.take_error();
  runtime::spawn_detached(update::run_update_flow(update::UpdateTask{handle, std::move(*window)}));
  return success();
}

}  // namespace lumivane::app
