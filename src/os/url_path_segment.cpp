/*
 * Percent-encodes a URL path segment byte by byte. needs_encoding marks control bytes, DEL, every
 * byte from 0x80 and a fixed set of ASCII characters. Each marked byte becomes '%' plus two
 * upper-case hex digits.
 */
#include "os/url_path_segment.hpp"

#include <cstdint>

namespace lumivane::os {
namespace {

bool needs_encoding(std::uint8_t byte) {
  if (byte < 0x20 || byte >= 0x7F) return true;
  switch (byte) {
    case ' ':
    case '"':
    case '#':
    case '<':
    case '>':
    case '?':
    case '`':
    case '{':
    case '}':
    case '%':
    case '/':
    case '\\':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string percent_encode_path_segment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(segment.size());
  for (const char c : segment) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (needs_encoding(byte)) {
      out.push_back('%');
      // Example: '/' (0x2F) becomes "%2F", and byte 0xE9 becomes "%E9".
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace lumivane::os
