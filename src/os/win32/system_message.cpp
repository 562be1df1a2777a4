/*
 * Looks up the system's message text for an error code and returns it as UTF-8, with trailing
 * whitespace trimmed.
 */
#include "os/win32/system_message.hpp"

#include <windows.h>

#include <array>
#include <cwctype>
#include <string_view>

#include "os/win32/wide_text.hpp"

namespace lumivane::os::win32 {

std::string system_message(std::uint32_t code) {
  std::array<wchar_t, 2048> buffer{};
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
  // FormatMessageW returns 0 when it has no text, so the view is empty and an empty string comes
  // back; the loop below drops the trailing CR LF.
  std::wstring_view text(buffer.data(), length);
  while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
  return to_utf8(text);
}

}  // namespace lumivane::os::win32
