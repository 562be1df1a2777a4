/*
 * Turns a download's byte count and optional total into a running progress value, 35 when no total
 * is usable.
 */
#include "update/download_progress.hpp"

#include <cmath>

namespace lumivane::update {
namespace {

std::uint8_t saturate_to_u8(double value) {
  if (!(value > 0.0)) return 0;  // also not a number
  if (value > 255.0) return 255;
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::uint8_t download_progress(std::uint64_t count, std::optional<std::uint64_t> total) {
  if (!total || *total == 0) return 35;
  const double share = static_cast<double>(count) / static_cast<double>(*total);
  // 500 of 1000 bytes gives round(0.5 x 98) = 49; 3 of 1000 rounds to 0, returned as 1.
  const std::uint8_t progress = saturate_to_u8(std::round(share * 98.0));
  if (progress == 0) return 1;
  if (progress > 98) return 98;
  return progress;
}

}  // namespace lumivane::update
