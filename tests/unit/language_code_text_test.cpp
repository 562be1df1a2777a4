/*
 * Tests the pure text steps below read_language_code. Registry text maps to a LanguageCode only by
 * an exact whole match, and each code has its two-letter name. Raw registry bytes decode by value
 * type into UTF-8: non-text types give no text, surrogate pairs are joined, trailing NULs are
 * dropped, and inner NULs are kept or turned into line feeds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/language_code.hpp"
#include "os/registry.hpp"

namespace lumivane::app {
namespace {

TEST(LanguageCode, TextTableIsExactAndWhole) {
  EXPECT_EQ(language_code_from_registry_text("2070"), LanguageCode::pt);
  EXPECT_EQ(language_code_from_registry_text("1046"), LanguageCode::pt);
  EXPECT_EQ(language_code_from_registry_text("1034"), LanguageCode::es);
  EXPECT_EQ(language_code_from_registry_text("1036"), LanguageCode::fr);
  // Near misses all fall back to en: empty text, another locale, a prefix, a longer number, a
  // trailing line feed and a UTF-8 BOM in front.
  for (const std::string_view other : {"", "1033", "207", "20700", "2070\n",
                                       "\xEF\xBB\xBF"
                                       "2070"}) {
    EXPECT_EQ(language_code_from_registry_text(other), LanguageCode::en) << other;
  }
  EXPECT_EQ(language_code_text(LanguageCode::en), "en");
  EXPECT_EQ(language_code_text(LanguageCode::fr), "fr");
  EXPECT_EQ(language_code_text(LanguageCode::es), "es");
  EXPECT_EQ(language_code_text(LanguageCode::pt), "pt");
}

// Narrows each int to a byte, so byte lists with values such as 0xD8 can be written inline.
std::vector<std::uint8_t> bytes_of(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (const int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(LanguageCode, RegistryTextDecoding) {
  // Not a text type: no text.
  for (const std::uint32_t type : {os::kRegNone, os::kRegBinary, os::kRegDword, os::kRegQword}) {
    // The bytes '2', 0, 0, 0 would decode to "2" if these types were read as text.
    EXPECT_FALSE(registry_text_from_bytes(type, bytes_of({'2', 0, 0, 0})).has_value()) << type;
  }
  // An odd last byte is ignored.
  EXPECT_EQ(registry_text_from_bytes(os::kRegSz, bytes_of({'a', 0, 'b'})), "a");
  // Pairs decode to one code point; unpaired halves become U+FFFD.
  EXPECT_EQ(registry_text_from_bytes(os::kRegSz, bytes_of({0x3D, 0xD8, 0x00, 0xDE})),
            "\xF0\x9F\x98\x80");
  EXPECT_EQ(registry_text_from_bytes(os::kRegSz, bytes_of({0x00, 0xDE, 'a', 0, 0x3D, 0xD8})),
            "\xEF\xBF\xBD"
            "a"
            "\xEF\xBF\xBD");
  // E9 00 is U+00E9, which takes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(registry_text_from_bytes(os::kRegSz, bytes_of({0xE9, 0x00})), "\xC3\xA9");
  // Trailing NULs go; inner ones stay in REG_SZ and become line feeds in REG_MULTI_SZ.
  const auto inner = bytes_of({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0});
  // The explicit length 3 keeps the inner NUL in the compared string.
  EXPECT_EQ(registry_text_from_bytes(os::kRegSz, inner), std::string("a\0b", 3));
  EXPECT_EQ(registry_text_from_bytes(os::kRegExpandSz, inner), std::string("a\0b", 3));
  EXPECT_EQ(registry_text_from_bytes(os::kRegMultiSz, inner), "a\nb");
  EXPECT_EQ(registry_text_from_bytes(os::kRegSz, bytes_of({})), "");
  // A multi-string made only of NULs gives empty text, not an empty line.
  EXPECT_EQ(registry_text_from_bytes(os::kRegMultiSz, bytes_of({0, 0, 0, 0})), "");
}

}  // namespace
}  // namespace lumivane::app
