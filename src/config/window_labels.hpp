#pragma once
// Window labels: the names by which the access rules and window lookups know a
// window. The main window is "main" (app/setup_app.hpp); each hidden print
// window is "print-" followed by the time in milliseconds.

#include <array>
#include <string_view>

namespace lumivane::config {

inline constexpr std::string_view kPrintWindowLabelPrefix = "print-";

// The window patterns of every context of the allowed commands, in this order.
inline constexpr std::array<std::string_view, 2> ACCESS_WINDOW_PATTERNS = {"main", "print-*"};

}  // namespace lumivane::config
