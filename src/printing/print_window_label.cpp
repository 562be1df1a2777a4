/*
 * Builds print window labels from a clock reading, with a counted suffix when several calls share
 * a millisecond.
 */
#include "printing/print_window_label.hpp"

#include "config/window_labels.hpp"

namespace lumivane::printing {

std::string print_window_label(std::chrono::system_clock::time_point now) {
  const auto since_epoch = now.time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  std::string label(config::kPrintWindowLabelPrefix);
  // A count of zero or below, from a clock at or before the epoch, is written as "0".
  label += ms > 0 ? std::to_string(ms) : "0";
  return label;
}

std::string print_window_label(std::chrono::system_clock::time_point now, std::size_t taken) {
  std::string label = print_window_label(now);
  // With `taken` 0 the plain label is kept; with `taken` 2, "-2" is appended.
  if (taken > 0) label += '-' + std::to_string(taken);
  return label;
}

}  // namespace lumivane::printing
