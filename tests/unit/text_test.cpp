#include "base/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumivane {
namespace {

#define FFFD "\xEF\xBF\xBD"

TEST(Text, AsciiCaseFoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view text, other;
    bool equal, prefix, suffix;  // equal / other is a prefix / a suffix of text
  };
  const Case cases[] = {
      {"Content-Length: 5", "content-length:", false, true, false},
      {"SETUP.EXE", ".exe", false, false, true},
      {"setup.exe", ".EXE", false, false, true},
      {"setup.exe ", ".exe", false, false, false},
      {"LUMIVANE://LOCALHOST/", "lumivane://localhost/", true, true, true},
      {"", "", true, true, true},
      {"a", "ab", false, false, false},
      // Only A-Z fold: '@' and '[' sit next to them; non-ASCII bytes never fold.
      {"@", "`", false, false, false},
      {"[", "{", false, false, false},
      {"\xC3\x84", "\xC3\xA4", false, false, false},  // Ä, ä
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.other));
    EXPECT_EQ(equals_ignoring_ascii_case(c.text, c.other), c.equal);
    EXPECT_EQ(starts_with_ignoring_ascii_case(c.text, c.other), c.prefix);
    EXPECT_EQ(ends_with_ignoring_ascii_case(c.text, c.other), c.suffix);
  }
  EXPECT_TRUE(starts_with_ignoring_ascii_case(std::u16string_view(u"unc\\server"), u"UNC\\"));
  EXPECT_EQ(to_ascii_lower("WWW.Lumivane.COM:@[\xC3\x84]"), "www.lumivane.com:@[\xC3\x84]");
  EXPECT_FALSE(starts_with_ignoring_ascii_case(std::u16string_view(u"\u00dcNC\\"), u"UNC\\"));
}

TEST(Text, LossyUtf8ReplacesEachMaximalSubpart) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {"", ""},
      {"Drucker \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x96\xA8",
       "Drucker \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x96\xA8"},
      {"a\x80z", "a" FFFD "z"},                   // lone continuation byte
      {"a\xC3", "a" FFFD},                        // cut short at the end
      {"\xC0\xAF", FFFD FFFD},                    // overlong: C0 never starts one
      {"\xE0\x80\x80", FFFD FFFD FFFD},           // overlong three-byte form
      {"\xED\xA0\x80", FFFD FFFD FFFD},           // surrogate
      {"\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},  // past U+10FFFF
      {"\xE2\x82z", FFFD "z"},                    // one U+FFFD for the started sequence
      {"\xF0\x9F\x96z", FFFD "z"},
      {"\xFF\xFE", FFFD FFFD},
      {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace lumivane
