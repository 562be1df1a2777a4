#pragma once
// The label of a hidden print window: "print-" followed by the whole
// milliseconds from 1970-01-01 00:00:00 UTC to `now`, in decimal; a clock that
// reads earlier than that gives "print-0". Calls made in the same millisecond
// each need a label of their own: the n-th one after the first gets "-<n>"
// after it ("print-1700000000123-1"), which the pattern "print-*" still
// matches.

#include <chrono>
#include <cstddef>
#include <string>

namespace lumivane::printing {

std::string print_window_label(std::chrono::system_clock::time_point now);
// The candidate label when `taken` labels of that millisecond are in use.
std::string print_window_label(std::chrono::system_clock::time_point now, std::size_t taken);

}  // namespace lumivane::printing
