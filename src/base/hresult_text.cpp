/*
 * Prints the code as "0x" and eight upper-case hex digits (ten characters, exactly filling the
 * 11-byte buffer with its terminator), placed in parentheses after a description when there is
 * one.
 */
#include "base/hresult_text.hpp"

#include <cstdio>

namespace lumivane {

std::string hresult_text(std::uint32_t code, std::string_view description) {
  char hex[11];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  if (description.empty()) return hex;
  std::string text(description);
  text += " (";
  text += hex;
  text += ')';
  return text;
}

}  // namespace lumivane
