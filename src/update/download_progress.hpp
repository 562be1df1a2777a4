#pragma once
// The progress value that a download chunk reports to the start page.

#include <cstdint>
#include <optional>

namespace lumivane::update {

// With a known non-zero total: count / total x 98, rounded half away from zero,
// kept within 1..98 (a download never reports 0, 99 or 100 while it runs).
// Without a total, or with a total of 0: 35.
std::uint8_t download_progress(std::uint64_t count, std::optional<std::uint64_t> total);

}  // namespace lumivane::update
