#pragma once
// Conversions between UTF-8 and UTF-16, the system's two text encodings
// (UTF-16 is what the registry and Windows paths hold).

#include <optional>
#include <string>
#include <string_view>

namespace lumivane::os {

// Lossy: each unpaired surrogate becomes U+FFFD. NUL code units are kept.
std::string utf8_from_utf16(std::u16string_view text);

// Strict: nullopt if `text` holds an unpaired surrogate.
std::optional<std::string> utf8_from_utf16_strict(std::u16string_view text);

// Strict: nullopt if `text` is not valid UTF-8 (overlong forms, surrogates,
// code points above U+10FFFF and truncated sequences are all invalid).
std::optional<std::u16string> utf16_from_utf8(std::string_view text);

}  // namespace lumivane::os
