#pragma once
// Reading a Content-Length header value as the download's total size.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumivane::services {

// The value without its surrounding blanks must be a plain unsigned decimal
// number, optionally preceded by "+", that fits 64 bits; anything else (empty,
// a sign "-", other characters, too large) gives no total.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

}  // namespace lumivane::services
