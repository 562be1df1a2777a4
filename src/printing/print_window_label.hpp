#pragma once
// The label of a hidden print window: "print-" followed by the whole
// milliseconds from 1970-01-01 00:00:00 UTC to `now`, in decimal; a clock that
// reads earlier than that gives "print-0".

#include <chrono>
#include <string>
#include <string_view>

#include "config/window_labels.hpp"

namespace lumivane::printing {

inline constexpr std::string_view PRINT_WINDOW_PREFIX = config::kPrintWindowLabelPrefix;

std::string print_window_label(std::chrono::system_clock::time_point now);

}  // namespace lumivane::printing
