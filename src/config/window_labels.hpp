#pragma once
// Window labels: the names by which the access rules and window lookups know a
// window. The main window is "main"; each hidden print window is "print-"
// followed by the time in milliseconds (printing/print_window_label.hpp), so
// the access rules admit the print windows by the prefix and a "*".

#include <string_view>

namespace lumivane::config {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kPrintWindowLabelPrefix = "print-";

}  // namespace lumivane::config
