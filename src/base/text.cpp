#include "base/text.hpp"

#include <cstdint>

namespace lumivane {

std::string decode_utf8_lossy(std::string_view bytes) {
  constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out += bytes[i];
      ++i;
      continue;
    }
    // The number of continuation bytes, and the range the first of them must
    // lie in (ruling out overlong forms, surrogates and values past U+10FFFF).
    std::size_t needed = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out += kReplacementCharacter;  // 0x80..0xC1, 0xF5..0xFF never start a sequence
      ++i;
      continue;
    }
    std::size_t length = 1;
    while (length <= needed && i + length < bytes.size()) {
      const auto next = static_cast<std::uint8_t>(bytes[i + length]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
      ++length;
    }
    if (length == needed + 1) {
      out.append(bytes.substr(i, length));
    } else {
      out += kReplacementCharacter;
    }
    i += length;
  }
  return out;
}

}  // namespace lumivane
