/*
 * Parses a Content-Length value by trimming blanks and one leading "+", then accumulating decimal
 * digits with an overflow check.
 */
#include "services/updater/content_length.hpp"

#include <limits>

namespace lumivane::services {

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = value.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  value = value.substr(first, value.find_last_not_of(kBlanks) - first + 1);
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;

  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t total = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Rejects before overflow: total*10+digit fits only if total <= (kMax-digit)/10; e.g. at total
    // 1844674407370955161 only digits up to 5 pass.
    if (total > (kMax - digit) / 10) return std::nullopt;
    total = total * 10 + digit;
  }
  return total;
}

}  // namespace lumivane::services
