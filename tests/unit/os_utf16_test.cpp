/*
 * Checks conversion between UTF-8 and UTF-16 in both directions. Invalid UTF-8 yields an empty
 * optional. From UTF-16, the strict form refuses unpaired surrogates, while the plain form
 * replaces each one with the same three-byte sequence.
 */
#include "os/utf16.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumivane::os {
namespace {

using namespace std::literals;

TEST(OsUtf16, RoundTripsEveryPlane) {
  // The s suffix keeps the embedded NUL, where a plain literal would end the string there.
  const std::string text = "a\0é€\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"s;
  const auto units = utf16_from_utf8(text);
  ASSERT_TRUE(units.has_value());
  EXPECT_EQ(*units, u"a\0é€\xD83D\xDE00\xDBFF\xDFFF"sv);
  EXPECT_EQ(utf8_from_utf16(*units), text);
  EXPECT_EQ(utf8_from_utf16_strict(*units), text);
}

TEST(OsUtf16, InvalidUtf8IsRefused) {
  for (const std::string_view bad :
       {"\x80"sv, "\xC0\xAF"sv, "\xC3"sv, "\xE0\x80\xAF"sv, "\xED\xA0\x80"sv, "\xF4\x90\x80\x80"sv,
        "\xF5\x80\x80\x80"sv, "\xE2\x82"sv, "a\xFF"sv}) {
    EXPECT_FALSE(utf16_from_utf8(bad).has_value());
  }
}

TEST(OsUtf16, UnpairedSurrogates) {
  for (const std::u16string_view bad :
       {u"\xD800"sv, u"\xDC00x"sv, u"x\xDBFF"sv, u"\xDE00\xD83D"sv}) {
    EXPECT_FALSE(utf8_from_utf16_strict(bad).has_value());
  }
  EXPECT_EQ(utf8_from_utf16(u"\xDE00\xD83D"sv), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(utf8_from_utf16(u"\xD83Dx"sv), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace lumivane::os
