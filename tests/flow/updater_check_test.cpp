// The self-updater's check against a real HTTPS feed on 127.0.0.1.

#include <gtest/gtest.h>

#include <memory>

#include "flow/left_out_under_wine.hpp"
#include "flow/updater_fixture.hpp"
#include "services/updater/updater.hpp"

namespace lumivane::services {
namespace {

using nlohmann::json;
using updater_testing::UpdateFeed;

// The running version that every updater in this suite compares against; "5.3.7" parses, so the
// dereference holds.
Semver running() {
  return *parse_semver("5.3.7");
}

// One HTTPS feed serves the whole suite. Each test builds new updaters and sets its own routes.
class UpdaterCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { feed_ = std::make_unique<UpdateFeed>(); }
  static void TearDownTestSuite() { feed_.reset(); }

  // The two empty arguments are passed as they stand. A failed build is recorded as a test failure
  // and yields nullptr.
  static std::unique_ptr<Updater> make_updater(UpdaterSettings settings, UpdaterHooks hooks) {
    auto updater = Updater::create(std::move(settings), running(), {}, {}, std::move(hooks));
    EXPECT_TRUE(updater.ok()) << updater.error().text;
    return updater.ok() ? std::move(updater.value()) : nullptr;
  }
  static std::unique_ptr<Updater> make_updater() {
    return make_updater(feed_->settings(), feed_->hooks());
  }
  // Serves only the manifest, so any request for another path finds no route.
  static void serve_manifest(const json& route) {
    feed_->server().set_routes({{"/latest.json", route}});
  }

  static inline std::unique_ptr<UpdateFeed> feed_;
};

// The comparison is numeric: 10 > 7, so 5.3.10 is newer, although the string "5.3.10" sorts before
// "5.3.7".
TEST_F(UpdaterCheck, OffersAGreaterVersionForThisPlatform) {
  const json manifest = feed_->manifest("5.3.10", "c2lnbmF0dXJl");
  serve_manifest({{"body", manifest.dump()}});
  auto update = updater_testing::run(make_updater()->check());
  ASSERT_TRUE(update.ok()) << update.error().text;
  ASSERT_TRUE(update->has_value());
  const Update& offered = **update;
  EXPECT_EQ(offered.version, "5.3.10");
  EXPECT_EQ(offered.current_version, "5.3.7");
  EXPECT_EQ(offered.notes, "Release notes");
  EXPECT_EQ(offered.pub_date, "2025-01-31T12:00:00Z");
  EXPECT_EQ(offered.target, updater_testing::kPlatform);
  EXPECT_EQ(offered.url, feed_->download_url());
  EXPECT_EQ(offered.signature, "c2lnbmF0dXJl");

  // One request, for JSON.
  const auto requests = feed_->server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["path"], "/latest.json");
  EXPECT_EQ(requests[0]["accept"], "application/json");
}

TEST_F(UpdaterCheck, OffersOnlyGreaterVersions) {
  // nullptr means nothing is offered. A leading "v" is dropped ("v5.4.0" is offered as "5.4.0").
  // Build metadata is ignored when comparing but kept in the offered text, as in "6.0.0+linux".
  // 5.3.7-rc.1 ranks below 5.3.7, while 5.3.8-beta.1 ranks above it.
  const std::pair<const char*, const char*> cases[] = {
      {"5.3.7", nullptr},
      {"5.3.7+build.9", nullptr},
      {"v5.3.7", nullptr},
      {"5.3.6", nullptr},
      {"5.3.7-rc.1", nullptr},
      {"1.0.0", nullptr},
      {"5.3.8-beta.1", "5.3.8-beta.1"},
      {"v5.4.0", "5.4.0"},
      {"6.0.0+linux", "6.0.0+linux"},
  };
  for (const auto& [version, offered] : cases) {
    serve_manifest({{"body", feed_->manifest(version, "c2ln").dump()}});
    auto update = updater_testing::run(make_updater()->check());
    // A check that works can still offer nothing. Only an error fails here.
    ASSERT_TRUE(update.ok()) << version << ": " << update.error().text;
    if (offered == nullptr) {
      EXPECT_FALSE(update->has_value()) << version;
    } else {
      ASSERT_TRUE(update->has_value()) << version;
      EXPECT_EQ((*update)->version, offered);
    }
  }
}

// With downgrades allowed, 5.3.6 is offered. 5.3.7+other equals the running version in precedence,
// so it is still not offered: only a version that differs counts.
TEST_F(UpdaterCheck, AllowDowngradesOffersAnyOtherVersion) {
  UpdaterSettings settings = feed_->settings();
  settings.allow_downgrades = true;
  auto updater = make_updater(settings, feed_->hooks());
  serve_manifest({{"body", feed_->manifest("5.3.6", "c2ln").dump()}});
  auto lower = updater_testing::run(updater->check());
  ASSERT_TRUE(lower.ok());
  EXPECT_TRUE(lower->has_value());
  serve_manifest({{"body", feed_->manifest("5.3.7+other", "c2ln").dump()}});
  auto equal = updater_testing::run(updater->check());
  ASSERT_TRUE(equal.ok());
  EXPECT_FALSE(equal->has_value());
}

TEST_F(UpdaterCheck, BadFeedsAreErrors) {
  json no_platforms = feed_->manifest("5.4.0", "c2ln");
  no_platforms.erase("platforms");
  json other_platform_only = feed_->manifest("5.4.0", "c2ln");
  other_platform_only["platforms"].erase(updater_testing::kPlatform);
  json no_url = feed_->manifest("5.4.0", "c2ln");
  no_url["platforms"][updater_testing::kPlatform].erase("url");

  // Each expected text is a prefix. Some messages go on with details from the parser or the
  // request, which are not compared.
  const std::pair<json, std::string> cases[] = {
      {{{"status", 500}, {"body", "oops"}}, "Update check failed with status: 500"},
      {{{"status", 404}, {"body", feed_->manifest("5.4.0", "c2ln").dump()}},
       "Update check failed with status: 404"},
      {{{"body", "<html>gateway</html>"}}, "The release manifest is not valid JSON: "},
      {{{"body", ""}}, "The release manifest is not valid JSON: "},
      {{{"body", no_platforms.dump()}}, "The release manifest lacks the member \"platforms\""},
      {{{"body", no_url.dump()}},
       "The release manifest lacks the member \"url\" of the platform \"" +
           updater_testing::kPlatform + "\""},
      {{{"body", other_platform_only.dump()}},
       "The release manifest has no entry for the platform \"" + updater_testing::kPlatform + "\""},
      {{{"body", feed_->manifest("5.4", "c2ln").dump()}},
       "The release manifest's version is not a semantic version: "},
      {{{"body", feed_->manifest("latest", "c2ln").dump()}},
       "The release manifest's version is not a semantic version: "},
      {{{"body", "{\"version\": \"5.4.0\""}, {"send_bytes", 10}}, "Update check failed: "},
  };
  for (const auto& [route, error] : cases) {
    serve_manifest(route);
    auto update = updater_testing::run(make_updater()->check());
    ASSERT_FALSE(update.ok()) << route.dump();
    // Compares only the leading characters, as many as the expected prefix holds.
    EXPECT_EQ(update.error().text.substr(0, error.size()), error) << update.error().text;
  }
}

TEST_F(UpdaterCheck, UnreachableFeedIsAnError) {
  // Connections to this port are refused, so the request fails before any HTTP answer comes back.
  const updater_testing::RefusingPort refusing;
  UpdaterSettings settings = feed_->settings();
  settings.endpoint = refusing.url("/latest.json");
  auto update = updater_testing::run(make_updater(settings, feed_->hooks())->check());
  ASSERT_FALSE(update.ok());
  EXPECT_EQ(update.error().text.rfind("Update check failed: Request failed: ", 0), 0u)
      << update.error().text;
}

TEST_F(UpdaterCheck, RefusesUntrustedCertificatesWrongNamesAndPlainHttp) {
  serve_manifest({{"body", feed_->manifest("5.4.0", "c2ln").dump()}});

  // The system's store does not know the test CA.
  updater_testing::LeftOutUnderWine left_out;
  // Skipped under Wine, where the system store cannot be tested. The skip is reported by report()
  // at the end.
  if (!left_out.leaves_out("the system's store", left_out.kSystemStore)) {
    UpdaterHooks system_store = feed_->hooks();
    // Without the test CA file, only the system store is left, and it does not know the feed's CA.
    system_store.ca_file.reset();
    auto untrusted = updater_testing::run(make_updater(feed_->settings(), system_store)->check());
    ASSERT_FALSE(untrusted.ok());
    EXPECT_NE(untrusted.error().text.find("certificate"), std::string::npos)
        << untrusted.error().text;
  }

  // A name the certificate does not carry.
  UpdaterSettings wrong_name = feed_->settings();
  // Resolving the other name to the feed server reaches the same certificate, which does not carry
  // that name.
  wrong_name.endpoint = feed_->server().url("/latest.json", "other.lumivane.test");
  UpdaterHooks wrong_hooks = feed_->hooks();
  wrong_hooks.resolve.push_back(feed_->server().resolve("other.lumivane.test"));
  auto mismatch = updater_testing::run(make_updater(wrong_name, wrong_hooks)->check());
  ASSERT_FALSE(mismatch.ok());
  EXPECT_NE(mismatch.error().text.find("certificate"), std::string::npos) << mismatch.error().text;

  // A redirect to plain http is not followed.
  const std::string http_url =
      "http://127.0.0.1:" + std::to_string(feed_->server().port()) + "/plain.json";
  feed_->server().set_routes(
      {{"/latest.json", {{"status", 302}, {"headers", {{"Location", http_url}}}}},
       {"/plain.json", {{"body", feed_->manifest("5.4.0", "c2ln").dump()}}}});
  auto downgraded = updater_testing::run(make_updater()->check());
  ASSERT_FALSE(downgraded.ok());
  EXPECT_EQ(downgraded.error().text.rfind("Update check failed: Request failed: ", 0), 0u)
      << downgraded.error().text;
  // The server logged only the redirect. The plain http address was never requested.
  EXPECT_EQ(feed_->server().requests().size(), 1u);

  // A redirect to https on the same server is followed.
  feed_->server().set_routes(
      {{"/latest.json", {{"status", 302}, {"headers", {{"Location", "/moved.json"}}}}},
       {"/moved.json", {{"body", feed_->manifest("5.4.0", "c2ln").dump()}}}});
  // A relative Location stays on the same https server, so the check follows it and gets the
  // offer.
  auto moved = updater_testing::run(make_updater()->check());
  ASSERT_TRUE(moved.ok()) << moved.error().text;
  EXPECT_TRUE(moved->has_value());

  // The settings refuse a plain http feed outright.
  auto http_settings = parse_updater_settings(
      {{"endpoints", {"http://127.0.0.1/latest.json"}}, {"pubkey", feed_->key().pubkey()}});
  // An http endpoint is already refused when the settings are parsed, before any updater exists.
  EXPECT_FALSE(http_settings.ok());
  left_out.report();
}

TEST_F(UpdaterCheck, AnInvalidPublicKeyFailsTheBuild) {
  UpdaterSettings settings = feed_->settings();
  settings.pubkey = "bm90IGEga2V5Cg==";
  // The key is checked when the updater is created, so create fails and no check ever runs.
  auto updater = Updater::create(settings, running(), {}, {}, feed_->hooks());
  ASSERT_FALSE(updater.ok());
  EXPECT_EQ(updater.error().text.rfind("Invalid updater public key: ", 0), 0u);
}

}  // namespace
}  // namespace lumivane::services
