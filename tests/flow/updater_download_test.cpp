// The self-updater's download and signature check against a real HTTPS server.

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "flow/left_out_under_wine.hpp"
#include "flow/updater_fixture.hpp"
#include "services/updater/updater.hpp"

namespace lumivane::services {
namespace {

using nlohmann::json;
using updater_testing::UpdateFeed;

// What the callbacks saw, in order: chunk lengths and totals, then "finish".
struct Events {
  // Byte count of each chunk in arrival order; bytes() sums them to compare with the size of the
  // served file.
  std::vector<std::size_t> lengths;
  // The total passed with each chunk, kept so a case can check that every chunk carried the same
  // expected value.
  std::vector<std::optional<std::uint64_t>> totals;
  int finished = 0;
  // How many chunks had arrived when the finish came; equal to lengths.size() only when no chunk
  // followed the finish.
  std::size_t chunks_before_finish = 0;

  DownloadChunkCallback on_chunk() {
    // Captures this, so the Events object must outlive the download; each case keeps it on the
    // stack around updater_testing::run, which waits for the task to end.
    return [this](std::size_t length, std::optional<std::uint64_t> total) {
      EXPECT_EQ(finished, 0) << "a chunk after the finish";
      lengths.push_back(length);
      totals.push_back(total);
    };
  }
  DownloadFinishCallback on_finish() {
    return [this] {
      ++finished;
      chunks_before_finish = lengths.size();
    };
  }
  std::size_t bytes() const {
    // The std::size_t{0} start keeps the sum in size_t, since std::accumulate adds in the type of
    // its initial value.
    return std::accumulate(lengths.begin(), lengths.end(), std::size_t{0});
  }
};

class UpdaterDownload : public ::testing::Test {
 protected:
  // One feed (CA, HTTPS server and signing key) serves the whole suite; the 200000-byte release is
  // written and signed once, and each case only changes the route.
  static void SetUpTestSuite() {
    feed_ = std::make_unique<UpdateFeed>();
    release_.assign(200000, '\0');
    // Each byte follows i * 7 + 3 cut to a char (byte 1 is 10, byte 2 is 17), so the bytes vary
    // along the file and a lost or reordered chunk changes the signed data.
    for (std::size_t i = 0; i < release_.size(); ++i) release_[i] = static_cast<char>(i * 7 + 3);
    // publish returns the file path and its signature; only the signature is kept here, and the
    // file is served through release_route().
    signature_ = feed_->publish("release.bin", release_).second;
  }
  // Resetting feed_ here stops the server program and removes the temporary folder at the end of
  // the suite.
  static void TearDownTestSuite() { feed_.reset(); }

  void SetUp() override { updater_ = make_updater(); }

  // A fresh updater keeps no download of an earlier case.
  static std::unique_ptr<Updater> make_updater() {
    // Version 5.3.7 is the running one, below the 5.4.0 that feed_->release offers; the hooks
    // trust only the test CA and point the test host name at the local server.
    auto updater =
        Updater::create(feed_->settings(), *parse_semver("5.3.7"), {}, {}, feed_->hooks());
    EXPECT_TRUE(updater.ok()) << updater.error().text;
    // On failure the EXPECT above has already reported the error text, and a null updater is
    // returned.
    return updater.ok() ? std::move(updater.value()) : nullptr;
  }

  // The route serves the release file from disk; cases add keys such as content_length, status or
  // send_bytes to it.
  static json release_route() { return {{"body_file", (feed_->dir() / "release.bin").string()}}; }

  static inline std::unique_ptr<UpdateFeed> feed_;
  static inline std::string release_;
  static inline std::string signature_;
  std::unique_ptr<Updater> updater_;
};

TEST_F(UpdaterDownload, ChunksCarryTheTotalOfContentLength) {
  struct Case {
    const char* name;
    // A json value so one field can hold either the header text or null.
    json content_length;  // header text, or null for none
    std::optional<std::uint64_t> total;
  };
  // Only the first two cases yield a total of 200000; the others give none: no header, a 20-digit
  // value above the largest 64-bit number, and digits followed by letters.
  const Case cases[] = {
      {"exact", std::to_string(release_.size()), release_.size()},
      {"with a plus sign", "+" + std::to_string(release_.size()), release_.size()},
      {"absent", nullptr, std::nullopt},
      {"too large for 64 bits", "99999999999999999999", std::nullopt},
      {"digits and letters", std::to_string(release_.size()) + "abc", std::nullopt},
  };
  updater_testing::LeftOutUnderWine left_out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a usable length the body ends when the connection closes.
    if (!c.total && left_out.leaves_out(c.name, left_out.kBodyEndsByClose)) continue;
    json route = release_route();
    route["content_length"] = c.content_length;
    feed_->server().set_routes({{"/app.bin", route}});
    // A fresh updater per case, so no download from an earlier case is kept.
    updater_ = make_updater();
    Events events;
    auto downloaded = updater_testing::run(
        updater_->download(feed_->release(signature_), events.on_chunk(), events.on_finish()));
    ASSERT_TRUE(downloaded.ok()) << downloaded.error().text;
    // More than one chunk: the 200000 bytes must arrive in several pieces for the per-chunk checks
    // to mean anything.
    EXPECT_GT(events.lengths.size(), 1u);
    EXPECT_EQ(events.bytes(), release_.size());
    for (const auto& total : events.totals) EXPECT_EQ(total, c.total);
    EXPECT_EQ(events.finished, 1);
    // The finish came after the last chunk, not between chunks.
    EXPECT_EQ(events.chunks_before_finish, events.lengths.size());

    const auto requests = feed_->server().requests();
    // set_routes cleared the request log, so exactly one request means no retry or second fetch.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["accept"], "application/octet-stream");
  }
  left_out.report();
}

// The legacy flag makes minisign sign with its older scheme; the same public key must still verify
// it.
TEST_F(UpdaterDownload, LegacySignaturesAreAccepted) {
  feed_->server().set_routes({{"/app.bin", release_route()}});
  const std::string legacy = feed_->key().sign(feed_->dir() / "release.bin", true);
  Events events;
  EXPECT_TRUE(updater_testing::run(
                  updater_->download(feed_->release(legacy), events.on_chunk(), events.on_finish()))
                  .ok());
}

TEST_F(UpdaterDownload, ErrorStatusFailsWithoutChunks) {
  // 302 without a Location: nothing to follow, the answer stands.
  for (int status : {404, 403, 500, 302}) {
    SCOPED_TRACE(status);
    json route = release_route();
    route["status"] = status;
    feed_->server().set_routes({{"/app.bin", route}});
    Events events;
    auto result = updater_testing::run(
        updater_->download(feed_->release(signature_), events.on_chunk(), events.on_finish()));
    ASSERT_FALSE(result.ok());
    // The message carries the status number, for example "Download request failed with status:
    // 404".
    EXPECT_EQ(result.error().text,
              "Download request failed with status: " + std::to_string(status));
    EXPECT_TRUE(events.lengths.empty());
    EXPECT_EQ(events.finished, 0);
  }
}

// The server sends only 70000 of the 200000 bytes and then stops, so the body is shorter than
// announced.
TEST_F(UpdaterDownload, TruncatedBodyFailsBeforeTheFinish) {
  json route = release_route();
  route["send_bytes"] = 70000;
  feed_->server().set_routes({{"/app.bin", route}});
  Events events;
  auto result = updater_testing::run(
      updater_->download(feed_->release(signature_), events.on_chunk(), events.on_finish()));
  ASSERT_FALSE(result.ok());
  // rfind with position 0 returns 0 only when the text starts with the given prefix.
  EXPECT_EQ(result.error().text.rfind("Download failed: Request failed: ", 0), 0u)
      << result.error().text;
  EXPECT_LE(events.bytes(), 70000u);
  EXPECT_EQ(events.finished, 0);
  // Install after the failed download fails too: nothing was kept from the cut-off body.
  EXPECT_FALSE(updater_testing::run(updater_->install(feed_->release(signature_))).ok());
}

TEST_F(UpdaterDownload, ZeroBytesFinishOnceThenFailTheSignature) {
  updater_testing::LeftOutUnderWine left_out;
  // An explicit length of "0" and no header at all, both with an empty body.
  for (const json& length : {json("0"), json(nullptr)}) {
    SCOPED_TRACE(length.dump());
    if (length.is_null() && left_out.leaves_out("no length", left_out.kBodyEndsByClose)) continue;
    feed_->server().set_routes({{"/app.bin", {{"body", ""}, {"content_length", length}}}});
    Events events;
    auto result = updater_testing::run(
        updater_->download(feed_->release(signature_), events.on_chunk(), events.on_finish()));
    ASSERT_FALSE(result.ok());
    // The finish still fires once with no chunk, and only the signature check after it rejects the
    // empty data, which is not the signed 200000 bytes.
    EXPECT_EQ(result.error().text,
              "Signature verification failed: The signature does not match the data");
    EXPECT_TRUE(events.lengths.empty());
    EXPECT_EQ(events.finished, 1);
  }
  left_out.report();
}

TEST_F(UpdaterDownload, BadSignaturesFailAfterTheFinishAndKeepNothing) {
  auto other_key = updater_testing::MinisignKey::make(feed_->dir(), "other");
  const std::string other_signature = feed_->publish("other.bin", release_, &other_key).second;
  std::string tampered = release_;
  // Flips bit 0x20 of byte 1000; the tampered file is signed with the feed's own key, so that
  // signature is valid, but for other bytes.
  tampered[1000] ^= 0x20;
  const std::string tampered_signature = feed_->publish("tampered.bin", tampered).second;

  const std::pair<const char*, std::string> cases[] = {
      {"missing", ""},
      {"not base64", "%%%"},
      {"another key", other_signature},
      {"other bytes", tampered_signature},
  };
  // One route and one updater serve every case, so each case also shows that the failed case
  // before it left nothing behind.
  feed_->server().set_routes({{"/app.bin", release_route()}});
  for (const auto& [name, signature] : cases) {
    SCOPED_TRACE(name);
    Events events;
    auto result = updater_testing::run(
        updater_->download(feed_->release(signature), events.on_chunk(), events.on_finish()));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text.rfind("Signature verification failed: ", 0), 0u)
        << result.error().text;
    // Every byte arrives and the finish fires before the signature is refused.
    EXPECT_EQ(events.bytes(), release_.size());
    EXPECT_EQ(events.finished, 1);
    auto install = updater_testing::run(updater_->install(feed_->release(signature)));
    ASSERT_FALSE(install.ok());
    // A refused download keeps nothing, so a later install finds no update.
    EXPECT_EQ(install.error().text, "The update has not been downloaded");
  }
}

// A release of several megabytes: its "ED" hash is computed while it arrives,
// partly beside the download, and the check after the last chunk still
// refuses every byte that differs from the signed ones.
TEST_F(UpdaterDownload, LargeReleasesAreCheckedAsTheyArrive) {
  // 3 * 1048576 + 12345 = 3158073 bytes; the i / 4099 term changes the pattern every 4099 bytes,
  // so it does not repeat with a short period.
  std::string large(3 * 1024 * 1024 + 12345, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 13 + i / 4099);
  const auto [file, signed_ed] = feed_->publish("large.bin", large);
  const std::string signed_legacy = feed_->key().sign(file, true);
  std::string tampered = large;
  // Flips the lowest bit of one byte 100000 bytes before the end, in the last part of the
  // download.
  tampered[large.size() - 100000] ^= 0x01;
  const auto [tampered_file, tampered_ed] = feed_->publish("large-tampered.bin", tampered);
  const std::string tampered_legacy = feed_->key().sign(tampered_file, true);
  const std::string size = std::to_string(large.size());
  const std::string no_match =
      "Signature verification failed: The signature does not match the data";

  struct Case {
    const char* name;
    json content_length;  // header text, or null for none
    std::string signature;
    std::string error;  // empty: verified
  };
  const Case cases[] = {
      {"announced", size, signed_ed, ""},
      {"not announced", nullptr, signed_ed, ""},
      {"legacy, announced", size, signed_legacy, ""},
      {"other bytes", size, tampered_ed, no_match},
      {"other bytes, not announced", nullptr, tampered_ed, no_match},
      {"other bytes, legacy", size, tampered_legacy, no_match},
      // The client reads only the announced bytes: a shortened release.
      {"announced short", std::to_string(large.size() - 5000), signed_ed, no_match},
      // A header far beyond the limit is refused before any byte is kept.
      {"announced a terabyte", "1000000000000", signed_ed,
       "Download failed: the download is larger than 256 MiB"},
  };
  // The route is reused, with content_length overwritten in each case.
  json route = {{"body_file", file.string()}};
  updater_testing::LeftOutUnderWine left_out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.content_length.is_null() && left_out.leaves_out(c.name, left_out.kBodyEndsByClose)) {
      continue;
    }
    route["content_length"] = c.content_length;
    feed_->server().set_routes({{"/app.bin", route}});
    updater_ = make_updater();
    Events events;
    auto result = updater_testing::run(
        updater_->download(feed_->release(c.signature), events.on_chunk(), events.on_finish()));
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.error().text;
      EXPECT_EQ(events.bytes(), large.size());
      EXPECT_EQ(events.finished, 1);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().text.rfind(c.error, 0), 0u) << result.error().text;
      // The finish fires for a signature mismatch but not for the size refusal.
      EXPECT_EQ(events.finished, c.error == no_match ? 1 : 0);
    }
  }
  left_out.report();
}

}  // namespace
}  // namespace lumivane::services
