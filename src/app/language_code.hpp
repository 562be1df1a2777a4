#pragma once
// The interface language, read once at start from the current user's registry
// value HKEY_CURRENT_USER\Software\Lumivane\Desktop "Language": a Windows
// language identifier as decimal text. "2070" and "1046" give pt, "1034" es,
// "1036" fr; anything else, and every failure to read a text, gives en.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumivane::app {

enum class LanguageCode { en, fr, es, pt };

// "en", "fr", "es" or "pt".
std::string_view language_code_text(LanguageCode code);

// Exact, byte-for-byte lookup of the whole text; nothing is trimmed.
LanguageCode language_code_from_registry_text(std::string_view text);

// The text of a registry value of `type` holding `bytes`: nullopt unless the
// type is REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ. The bytes are
// UTF-16LE (an odd last byte is ignored; unpaired surrogates become U+FFFD),
// trailing NULs are removed, and for REG_MULTI_SZ each NUL left inside becomes
// a line feed.
std::optional<std::string> registry_text_from_bytes(std::uint32_t type,
                                                    std::span<const std::uint8_t> bytes);

// Reads the registry value and maps it; never fails.
std::string_view read_language_code();

}  // namespace lumivane::app
