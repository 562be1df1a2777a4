#include "services/updater/updater_settings.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace lumivane::services {
namespace {

using nlohmann::json;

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
  EXPECT_FALSE(settings->allow_downgrades);
}

TEST(UpdaterSettings, InstallModes) {
  for (const auto& [name, mode] :
       {std::pair{"passive", InstallMode::kPassive}, std::pair{"quiet", InstallMode::kQuiet},
        std::pair{"basicUi", InstallMode::kBasicUi}}) {
    json document = built_in();
    document["windows"]["installMode"] = name;
    auto settings = parse_updater_settings(document);
    ASSERT_TRUE(settings.ok()) << name;
    EXPECT_EQ(settings->install_mode, mode);
    EXPECT_EQ(install_mode_name(mode), name);
  }
  json no_windows = built_in();
  no_windows.erase("windows");
  auto settings = parse_updater_settings(no_windows);
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->install_mode, InstallMode::kPassive);
}

TEST(UpdaterSettings, RefusesWhatItCannotHonour) {
  auto changed = [](const char* key, json value) {
    json document = built_in();
    document[key] = std::move(value);
    return document;
  };
  json bad_mode = built_in();
  bad_mode["windows"]["installMode"] = "Passive";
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
    EXPECT_EQ(settings.error().text.rfind("Invalid updater settings: ", 0), 0u);
    EXPECT_NE(settings.error().text.find(error), std::string::npos)
        << settings.error().text << " / " << error;
  }
  auto off = parse_updater_settings(changed("dangerousAcceptInvalidCerts", false));
  EXPECT_TRUE(off.ok());
  auto downgrades = parse_updater_settings(changed("allowDowngrades", true));
  ASSERT_TRUE(downgrades.ok());
  EXPECT_TRUE(downgrades->allow_downgrades);
}

}  // namespace
}  // namespace lumivane::services
