/*
 * Checks that parse_release_manifest turns JSON text into a manifest with the raw and parsed
 * version, notes, publication date and a table of platform entries, and that find_platform looks
 * one entry up by its key. Every test starts from the same complete document, changes one part,
 * serialises it with dump() and parses the text. Failures come back as a result whose error().text
 * names the offending member or platform. A manifest that lacks a platform still parses, and the
 * gap shows up only when that platform is looked up.
 */
#include "services/updater/release_manifest.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace lumivane::services {
namespace {

using nlohmann::json;

// A complete, valid manifest with two platform entries; tests copy it and change one member, so
// each failure traces to that single change.
json full_manifest() {
  return {
      {"version", "5.4.0"},
      {"notes", "Faster printing"},
      {"pub_date", "2025-01-31T12:00:00Z"},
      {"platforms",
       {{"linux-x86_64", {{"url", "https://example.test/app"}, {"signature", "c2ln"}}},
        {"windows-i686", {{"url", "https://example.test/app.exe"}, {"signature", "d2lu"}}}}},
  };
}

TEST(ReleaseManifest, ReadsEveryMember) {
  auto manifest = parse_release_manifest(full_manifest().dump());
  ASSERT_TRUE(manifest.ok()) << manifest.error().text;
  EXPECT_EQ(manifest->version_text, "5.4.0");
  // version_text keeps the string exactly as written, while version holds the parsed form that
  // to_string prints back.
  EXPECT_EQ(to_string(manifest->version), "5.4.0");
  EXPECT_EQ(manifest->notes, "Faster printing");
  EXPECT_EQ(manifest->pub_date, "2025-01-31T12:00:00Z");
  ASSERT_EQ(manifest->platforms.size(), 2u);
  auto windows = find_platform(*manifest, "windows-i686");
  ASSERT_TRUE(windows.ok());
  EXPECT_EQ(windows->url, "https://example.test/app.exe");
  EXPECT_EQ(windows->signature, "d2lu");
}

// The expected name comes from the compiler's target macros; on targets none of the branches
// match, only the lookup below is checked.
TEST(ReleaseManifest, ThisBuildIsNamedByTargetAndArchitecture) {
#if defined(_WIN32) && defined(_WIN64)
  EXPECT_EQ(kThisPlatform, "windows-x86_64");
#elif defined(_WIN32)
  EXPECT_EQ(kThisPlatform, "windows-i686");
#elif defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(kThisPlatform, "linux-x86_64");
#endif
  // A feed names every build it serves; the 64-bit Windows build (the one
  // that runs the tests where 32-bit programs cannot) finds its own entry.
  json document = full_manifest();
  // The base document has no windows-x86_64 entry, so without this addition the lookup for a
  // 64-bit Windows build would fail.
  document["platforms"]["windows-x86_64"] = {{"url", "https://example.test/app64.exe"},
                                             {"signature", "d2luNjQ="}};
  auto manifest = parse_release_manifest(document.dump());
  ASSERT_TRUE(manifest.ok());
  auto mine = find_platform(*manifest, kThisPlatform);
  ASSERT_TRUE(mine.ok());
}

// One lowercase "v" is stripped before parsing: the raw text keeps it and the parsed version drops
// it, while "vv" and "V" are rejected below.
TEST(ReleaseManifest, AcceptsOneLeadingV) {
  json document = full_manifest();
  document["version"] = "v5.4.0-rc.1";
  auto manifest = parse_release_manifest(document.dump());
  ASSERT_TRUE(manifest.ok()) << manifest.error().text;
  EXPECT_EQ(manifest->version_text, "v5.4.0-rc.1");
  EXPECT_EQ(to_string(manifest->version), "5.4.0-rc.1");
}

TEST(ReleaseManifest, NamesWhatIsWrong) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Returns the base document's text with one top-level member removed.
  auto without = [](const char* key) {
    json document = full_manifest();
    document.erase(key);
    return document.dump();
  };
  // Replaces the value at a JSON pointer, so a platform entry can be swapped whole or given the
  // wrong type.
  auto with = [](const json::json_pointer& at, json value) {
    json document = full_manifest();
    document[at] = std::move(value);
    return document.dump();
  };
  // Several expected texts end at a colon because the parser's detail that follows is not fixed;
  // an entry with only a url reports the missing signature.
  const Case cases[] = {
      {"", "The release manifest is not valid JSON: "},
      {"<html>Not found</html>", "The release manifest is not valid JSON: "},
      {"[1, 2]", "The release manifest is not a JSON object"},
      {without("version"), "The release manifest lacks the member \"version\""},
      {without("notes"), "The release manifest lacks the member \"notes\""},
      {without("pub_date"), "The release manifest lacks the member \"pub_date\""},
      {without("platforms"), "The release manifest lacks the member \"platforms\""},
      {with(json::json_pointer("/version"), 540),
       "The release manifest's member \"version\" is not a string"},
      {with(json::json_pointer("/notes"), nullptr),
       "The release manifest's member \"notes\" is not a string"},
      {with(json::json_pointer("/platforms"), json::array()),
       "The release manifest's member \"platforms\" is not an object"},
      {with(json::json_pointer("/platforms/linux-x86_64"), "https://example.test/app"),
       "The release manifest's entry of the platform \"linux-x86_64\" is not an object"},
      {with(json::json_pointer("/platforms/linux-x86_64"), {{"url", "https://x.test/"}}),
       "The release manifest lacks the member \"signature\" of the platform \"linux-x86_64\""},
      {with(json::json_pointer("/platforms/linux-x86_64"), {{"signature", "c2ln"}}),
       "The release manifest lacks the member \"url\" of the platform \"linux-x86_64\""},
      {with(json::json_pointer("/version"), "5.4"),
       "The release manifest's version is not a semantic version: invalid version \"5.4\": "
       "expected MAJOR.MINOR.PATCH"},
      {with(json::json_pointer("/version"), "vv5.4.0"),
       "The release manifest's version is not a semantic version: "},
      {with(json::json_pointer("/version"), "V5.4.0"),
       "The release manifest's version is not a semantic version: "},
      {with(json::json_pointer("/version"), "5.4.0 "),
       "The release manifest's version is not a semantic version: "},
  };
  for (const auto& c : cases) {
    auto manifest = parse_release_manifest(c.text);
    ASSERT_FALSE(manifest.ok()) << c.text;
    // Only the first c.error.size() characters are compared, so the expected text works as a
    // prefix; a shorter actual message simply fails to match.
    EXPECT_EQ(manifest.error().text.substr(0, c.error.size()), c.error) << c.text;
  }
}

// Parsing succeeds without the linux entry, and the gap is reported only by find_platform.
TEST(ReleaseManifest, MissingPlatformEntryIsAnError) {
  json document = full_manifest();
  document["platforms"].erase("linux-x86_64");
  auto manifest = parse_release_manifest(document.dump());
  ASSERT_TRUE(manifest.ok());
  auto entry = find_platform(*manifest, "linux-x86_64");
  ASSERT_FALSE(entry.ok());
  EXPECT_EQ(entry.error().text,
            "The release manifest has no entry for the platform \"linux-x86_64\"");
}

}  // namespace
}  // namespace lumivane::services
