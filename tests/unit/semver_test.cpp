/*
 * Checks parse_semver, to_string, equality and compare_precedence for semantic versions: parsing
 * all five parts, rejecting malformed text with an error that starts with "invalid version \"",
 * and ranking versions by release precedence. Precedence is checked for every ordered pair of an
 * ascending list, and build metadata is shown to matter for equality but not for precedence.
 */
#include "base/semver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivane {
namespace {

// On a parse failure this records a non-fatal failure and returns a default Semver, so the calling
// test keeps running.
Semver parse_ok(const std::string& text) {
  auto parsed = parse_semver(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << (parsed.ok() ? "" : parsed.error().text);
  return parsed.ok() ? *parsed : Semver{};
}

TEST(Semver, ParsesEveryPart) {
  const Semver v = parse_ok("5.3.7-beta.1+build.001");
  EXPECT_EQ(v.major, 5u);
  EXPECT_EQ(v.minor, 3u);
  EXPECT_EQ(v.patch, 7u);
  EXPECT_EQ(v.pre_release, (std::vector<std::string>{"beta", "1"}));
  EXPECT_EQ(v.build, (std::vector<std::string>{"build", "001"}));
  EXPECT_EQ(to_string(v), "5.3.7-beta.1+build.001");

  // The largest 64-bit value is accepted as major, while one more is in the rejected list.
  EXPECT_EQ(parse_ok("18446744073709551615.0.0").major, 18446744073709551615u);
  // A hyphen inside a pre-release identifier belongs to the identifier and does not split it.
  EXPECT_EQ(parse_ok("1.0.0-alpha-1").pre_release, (std::vector<std::string>{"alpha-1"}));
  // A lone "0" is a valid numeric identifier, unlike "01" in the rejected list.
  EXPECT_EQ(parse_ok("0.0.0-0").pre_release, (std::vector<std::string>{"0"}));
  EXPECT_EQ(to_string(parse_ok("1.2.3+x-y")), "1.2.3+x-y");
}

TEST(Semver, RejectsWhatIsNotASemanticVersion) {
  for (const char* text : {"",
                           "5",
                           "5.3",
                           "5.3.7.1",
                           "v5.3.7",
                           " 5.3.7",
                           "5.3.7 ",
                           "05.3.7",
                           "5.03.7",
                           "5.3.07",
                           "5.3.7-",
                           "5.3.7+",
                           "5.3.7-beta..1",
                           "5.3.7-beta.",
                           "5.3.7-01",
                           "5.3.7-beta_1",
                           "5.3.7+build..1",
                           "5.3.7+b!",
                           "5..7",
                           "-5.3.7",
                           "5.3.-7",
                           "5.3.+7",
                           "5.3.7-+b",
                           "a.b.c",
                           "18446744073709551616.0.0",
                           "1.2.3\n"}) {
    auto parsed = parse_semver(text);
    EXPECT_FALSE(parsed.ok()) << '"' << text << "\" was accepted";
    if (!parsed.ok()) {
      // rfind with position 0 matches only at the start, so this is a prefix check on the message.
      EXPECT_EQ(parsed.error().text.rfind("invalid version \"", 0), 0u) << parsed.error().text;
    }
  }
}

TEST(Semver, PrecedenceFollowsTheOrderOfReleases) {
  // Each one ranks below every later one.
  const std::vector<std::string> ascending = {
      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta",   "1.0.0-beta.2",  "1.0.0-beta.11",
      "1.0.0-rc.1",   "1.0.0",         "2.0.0",
      "5.3.7-beta.1", "5.3.7",         "5.3.10",
      "5.4.0",        "10.0.0",        "18446744073709551615.0.0"};
  // Each pair is checked in both directions and against itself, so a new entry must go exactly at
  // its rank or several pairs fail.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const auto order = compare_precedence(parse_ok(ascending[i]), parse_ok(ascending[j]));
      const auto expected = i < j   ? std::weak_ordering::less
                            : i > j ? std::weak_ordering::greater
                                    : std::weak_ordering::equivalent;
      EXPECT_TRUE(order == expected) << ascending[i] << " vs " << ascending[j];
    }
  }
}

TEST(Semver, BuildMetadataAndLongNumbersCompareByRule) {
  // Build metadata is ignored by precedence but still counts for ==, as the next check shows.
  EXPECT_TRUE(compare_precedence(parse_ok("5.3.7"), parse_ok("5.3.7+build.1")) == 0);
  EXPECT_TRUE(compare_precedence(parse_ok("5.3.7-rc.1+a"), parse_ok("5.3.7-rc.1+b")) == 0);
  EXPECT_FALSE(parse_ok("5.3.7") == parse_ok("5.3.7+build.1"));
  // Numeric identifiers beyond 64 bits still compare as numbers.
  EXPECT_TRUE(compare_precedence(parse_ok("1.0.0-99999999999999999999"),
                                 parse_ok("1.0.0-100000000000000000000")) < 0);
  // A numeric identifier ranks below an alphanumeric one whatever its digits.
  EXPECT_TRUE(compare_precedence(parse_ok("1.0.0-999"), parse_ok("1.0.0-a")) < 0);
}

}  // namespace
}  // namespace lumivane
