#pragma once
// The label of a hidden print window: "print-" followed by the whole
// milliseconds from 1970-01-01 00:00:00 UTC to `now`, in decimal; a clock that
// reads earlier than that gives "print-0".

#include <chrono>
#include <string>

namespace lumivane::printing {

std::string print_window_label(std::chrono::system_clock::time_point now);

}  // namespace lumivane::printing
