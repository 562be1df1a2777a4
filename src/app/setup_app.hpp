#pragma once

#include "base/result.hpp"
#include "shell/shell.hpp"
#include "version.hpp"

namespace lumivane::app {

inline constexpr std::string_view kStartUrlPrefix = "index.html?lang=";
inline constexpr std::string_view DESKTOP_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0 Safari/537.36 Edg/124.0 LumivaneDesktop/" LUMIVANE_VERSION_LITERAL;
inline constexpr shell::LogicalSize MAIN_WINDOW_SIZE{1280, 840};
inline constexpr shell::LogicalSize MAIN_WINDOW_MIN_SIZE{1024, 640};

// The start address for a language code: "index.html?lang=<code>".
std::string start_url(std::string_view language_code);

// The main window's options for a start address.
shell::WindowOptions main_window_options(std::string start_address, const shell::AppHandle& app);

// Runs once at the event loop's first ready event: language, main window,
// then the update task.
Result<void> setup_app(const shell::AppHandle& app);

}  // namespace lumivane::app
