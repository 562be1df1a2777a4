/*
 * Builds a spool file name from the prefix, a process-wide counter, four random bytes written as
 * eight lower-case hex digits, and the suffix.
 */
#include "os/spool_file_name.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "os/random_bytes.hpp"

namespace lumivane::os {

std::string spool_file_name(std::string_view prefix, std::string_view suffix) {
  static std::atomic<std::uint64_t> counter{0};
  std::byte random[4];
  fill_random_bytes(random);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(prefix);
  name += '-';
  // Concurrent callers each get a distinct count. Relaxed order is enough here, since only
  // uniqueness matters.
  name += std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
  name += '-';
  for (std::byte b : random) {
    name += kHex[std::to_integer<unsigned>(b) >> 4];
    name += kHex[std::to_integer<unsigned>(b) & 0xF];
  }
  name += suffix;
  return name;
}

}  // namespace lumivane::os
