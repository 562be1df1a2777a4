/*
 * Formats a print step's HRESULT as text, appending the code in hexadecimal to its description
 * when there is one.
 */
#include "printing/hresult_text.hpp"

#include <cstdio>

namespace lumivane::printing {

std::string hresult_text(const shell::HResult& result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result.code));
  if (!result.description || result.description->empty()) return code;
  return *result.description + " (" + code + ")";
}

}  // namespace lumivane::printing
