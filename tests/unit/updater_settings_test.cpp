/*
 * Tests how the self-updater reads its settings document, and what the program compiles in for it.
 * parse_updater_settings turns a JSON object into one endpoint, a public key, an install mode and
 * a downgrade switch, or into an error whose text starts with a fixed prefix. The second group
 * takes updater_settings() from the built-in configuration and compares it with the deployment
 * constants. It then decodes the key as a minisign public key file and passes the whole document
 * through the same parser.
 */
#include "services/updater/updater_settings.hpp"

#include <gtest/gtest.h>

#include <sodium.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "config/built_in_config.hpp"
#include "deployment.hpp"
#include "services/updater/minisign.hpp"

namespace lumivane::services {
namespace {

using nlohmann::json;

// The smallest document the parser accepts: one https endpoint, a non-empty key and the Windows
// install mode. The other tests start from it and change one field at a time.
json built_in() {
  return {{"endpoints", {"https://releases.example.test/latest.json"}},
          {"pubkey", "cHVia2V5"},
          {"windows", {{"installMode", "passive"}}}};
}

TEST(UpdaterSettings, ReadsTheBuiltInShape) {
  auto settings = parse_updater_settings(built_in());
  ASSERT_TRUE(settings.ok()) << settings.error().text;
  EXPECT_EQ(settings->endpoint, "https://releases.example.test/latest.json");
  EXPECT_EQ(settings->pubkey, "cHVia2V5");
  EXPECT_EQ(settings->install_mode, InstallMode::kPassive);
  // allowDowngrades is absent from the document, so it reads as false.
  EXPECT_FALSE(settings->allow_downgrades);
}

TEST(UpdaterSettings, InstallModes) {
  for (const auto& [name, mode] :
       {std::pair{"passive", InstallMode::kPassive}, std::pair{"quiet", InstallMode::kQuiet},
        std::pair{"basicUi", InstallMode::kBasicUi}}) {
    json document = built_in();
    // The mode name is compared exactly, and install_mode_name maps each mode back to the same
    // spelling, so the two functions stay inverses.
    document["windows"]["installMode"] = name;
    auto settings = parse_updater_settings(document);
    ASSERT_TRUE(settings.ok()) << name;
    EXPECT_EQ(settings->install_mode, mode);
    EXPECT_EQ(install_mode_name(mode), name);
  }
  // Without a "windows" object the mode falls back to passive.
  json no_windows = built_in();
  no_windows.erase("windows");
  auto settings = parse_updater_settings(no_windows);
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->install_mode, InstallMode::kPassive);
}

TEST(UpdaterSettings, RefusesWhatItCannotHonour) {
  // Copies the accepted document with one top-level key replaced, so each case isolates a single
  // refusal.
  auto changed = [](const char* key, json value) {
    json document = built_in();
    document[key] = std::move(value);
    return document;
  };
  json bad_mode = built_in();
  // The mode is case-sensitive: "Passive" is refused.
  bad_mode["windows"]["installMode"] = "Passive";
  // Each expected text is matched as a substring of the error, so most cases give only its start.
  const std::pair<json, std::string> cases[] = {
      {json::array(), "not a JSON object"},
      {changed("endpoints", json::array()),
       "\"endpoints\" must be an array of exactly one address"},
      {changed("endpoints", {"https://a.test/", "https://b.test/"}), "\"endpoints\" must be"},
      {changed("endpoints", "https://a.test/"), "\"endpoints\" must be"},
      {changed("endpoints", {"http://a.test/latest.json"}), "the endpoint does not use https"},
      {changed("pubkey", ""), "\"pubkey\" must be a non-empty string"},
      {changed("pubkey", 1), "\"pubkey\" must be a non-empty string"},
      {changed("windows", "passive"), "\"windows\" is not an object"},
      {bad_mode, "\"installMode\" must be \"passive\", \"quiet\" or \"basicUi\""},
      {changed("allowDowngrades", "yes"), "\"allowDowngrades\" is not a boolean"},
      {changed("dangerousAcceptInvalidCerts", true), "\"dangerousAcceptInvalidCerts\" is not"},
      {changed("dangerousAcceptInvalidHostnames", true), "\"dangerousAcceptInvalidHostnames\""},
      {changed("dangerousInsecureTransportProtocol", true), "\"dangerousInsecureTransport"},
  };
  for (const auto& [document, error] : cases) {
    auto settings = parse_updater_settings(document);
    ASSERT_FALSE(settings.ok()) << document.dump();
    // rfind starting at position 0 can only find the prefix at the very start, so this is a
    // starts-with check on the shared prefix.
    EXPECT_EQ(settings.error().text.rfind("Invalid updater settings: ", 0), 0u);
    EXPECT_NE(settings.error().text.find(error), std::string::npos)
        << settings.error().text << " / " << error;
  }
  // The dangerous switches are refused only when true; set to false, the document is accepted.
  auto off = parse_updater_settings(changed("dangerousAcceptInvalidCerts", false));
  EXPECT_TRUE(off.ok());
  auto downgrades = parse_updater_settings(changed("allowDowngrades", true));
  ASSERT_TRUE(downgrades.ok());
  EXPECT_TRUE(downgrades->allow_downgrades);
}

}  // namespace
}  // namespace lumivane::services

// The settings compiled into the program, as the self-updater receives them.
namespace lumivane::config {
namespace {

using nlohmann::json;

// Decodes standard padded base64 and requires the whole text to be used. The output buffer is as
// long as the input, which is always enough because base64 shrinks data. On failure it records a
// test failure and returns an empty string, so the size assertions after it fail as well.
std::string decode_base64(std::string_view text) {
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    ADD_FAILURE() << "not base64: " << text;
    return {};
  }
  bytes.resize(length);
  return bytes;
}

// Equality already rules out extra keys; the size checks state the exact shape on their own: three
// top-level keys and one under "windows".
TEST(BuiltInUpdaterSettings, HoldsExactlyTheFeedTheKeyAndThePassiveMode) {
  const json settings = updater_settings();
  const json expected = {{"endpoints", {std::string(deployment::kUpdateFeedUrl)}},
                         {"pubkey", std::string(deployment::kUpdaterPubkey)},
                         {"windows", {{"installMode", "passive"}}}};
  EXPECT_EQ(settings, expected) << settings.dump(2);
  EXPECT_EQ(settings.size(), 3u);
  EXPECT_EQ(settings["windows"].size(), 1u);
  EXPECT_EQ(update_feed_url(), deployment::kUpdateFeedUrl);
  EXPECT_EQ(updater_public_key(), deployment::kUpdaterPubkey);
}

TEST(BuiltInUpdaterSettings, FeedIsOneHttpsAddressOfThePublicReleaseObject) {
  const json endpoints = updater_settings()["endpoints"];
  ASSERT_TRUE(endpoints.is_array());
  ASSERT_EQ(endpoints.size(), 1u);
  ASSERT_TRUE(endpoints[0].is_string());
  const std::string feed = endpoints[0];
  constexpr std::string_view kScheme = "https://";
  constexpr std::string_view kPath = "/storage/v1/object/public/desktop-releases/latest.json";
  // Strictly greater, so the host between the scheme and the path has at least one character.
  ASSERT_GT(feed.size(), kScheme.size() + kPath.size()) << feed;
  EXPECT_EQ(feed.substr(0, kScheme.size()), kScheme);
  EXPECT_EQ(feed.substr(feed.size() - kPath.size()), kPath);
  const std::string host = feed.substr(kScheme.size(), feed.size() - kScheme.size() - kPath.size());
  // None of these characters may appear in the host, which keeps a path, query, fragment, user
  // info, port or placeholder from hiding in it.
  EXPECT_EQ(host.find_first_of("/?#@:{}"), std::string::npos) << host;
  // Nothing for the updater to fill in.
  EXPECT_EQ(feed.find('{'), std::string::npos);
}

TEST(BuiltInUpdaterSettings, PubkeyIsTheBase64OfAMinisignPublicKeyFile) {
  const std::string pubkey = updater_settings()["pubkey"];
  // 152 characters decode to at most 114 bytes. The file must be 113: a 55-character comment line
  // and a 56-character key line, each followed by its line feed.
  ASSERT_EQ(pubkey.size(), 152u);
  const std::string file = decode_base64(pubkey);
  // "untrusted comment: minisign public key <key id>" and the key line, each
  // ending in a line feed and nothing else.
  ASSERT_EQ(file.size(), 113u);
  const auto first_end = file.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  const std::string comment = file.substr(0, first_end);
  const std::string key_line = file.substr(first_end + 1);
  // 56 base64 characters and the line feed, which must come only at the end.
  ASSERT_EQ(key_line.size(), 57u);
  EXPECT_EQ(key_line.back(), '\n');
  EXPECT_EQ(key_line.find('\n'), 56u);
  EXPECT_EQ(comment.find('\r'), std::string::npos);
  constexpr std::string_view kComment = "untrusted comment: minisign public key ";
  // 16 hex digits for the 8-byte key id.
  ASSERT_EQ(comment.size(), kComment.size() + 16);
  EXPECT_EQ(comment.substr(0, kComment.size()), kComment);

  const std::string key = decode_base64(std::string_view(key_line).substr(0, 56));
  // 56 unpadded base64 characters give 42 bytes: the two-byte algorithm tag, the 8-byte key id and
  // the remaining 32 bytes of key.
  ASSERT_EQ(key.size(), 42u);
  EXPECT_EQ(key.substr(0, 2), "Ed");
  // The comment names the key id as minisign prints it: upper-case hex of the
  // little-endian number.
  std::string key_id_text;
  // Reads the key id bytes from index 9 down to 2, so the last stored byte gives the first two
  // digits. Bytes 01 to 08 at indices 2 to 9 would read 0807060504030201.
  for (int i = 9; i >= 2; --i) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(key[static_cast<std::size_t>(i)]);
    key_id_text += kHex[byte >> 4];
    key_id_text += kHex[byte & 0xF];
  }
  EXPECT_EQ(comment.substr(kComment.size()), key_id_text);

  // The self-updater reads the same key.
  auto decoded = services::decode_minisign_public_key(pubkey);
  ASSERT_TRUE(decoded.ok()) << decoded.error().text;
  // The parser's key id and key must be the same byte ranges the test cut out: offsets 2 to 9, and
  // 10 onward.
  EXPECT_EQ(std::string(decoded->key_id.begin(), decoded->key_id.end()), key.substr(2, 8));
  EXPECT_EQ(std::string(decoded->key.begin(), decoded->key.end()), key.substr(10));
}

// Every field the parser returns is checked against the constants, including the downgrade switch
// staying off.
TEST(BuiltInUpdaterSettings, TheSelfUpdaterAcceptsThemWithEveryRiskySwitchOff) {
  auto settings = services::parse_updater_settings(updater_settings());
  ASSERT_TRUE(settings.ok()) << settings.error().text;
  EXPECT_EQ(settings->endpoint, deployment::kUpdateFeedUrl);
  EXPECT_EQ(settings->pubkey, deployment::kUpdaterPubkey);
  EXPECT_EQ(settings->install_mode, services::InstallMode::kPassive);
  EXPECT_FALSE(settings->allow_downgrades);
}

}  // namespace
}  // namespace lumivane::config
