/*
 * Checks parse_content_length on header values. Surrounding blanks, a line end and one leading
 * plus are accepted. Anything else, such as a minus, hex, separators, an empty value or a number
 * above the 64-bit unsigned maximum, yields nullopt.
 */
#include "services/updater/content_length.hpp"

#include <gtest/gtest.h>

namespace lumivane::services {
namespace {

TEST(ContentLength, OnlyAPlainUnsignedDecimalIsATotal) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"123", 123},
      {"+123", 123},
      {"0", 0},
      {"007", 7},
      {" 42\r\n", 42},  // the header line's blanks and line end
      {"\t+5 ", 5},
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", std::nullopt},  // too large
      {"", std::nullopt},
      {" ", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"-1", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"1.0", std::nullopt},
      {"0x10", std::nullopt},
      {"1,2", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    // The quotes make blank-only inputs visible in failure messages.
    EXPECT_EQ(parse_content_length(text), expected) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace lumivane::services
