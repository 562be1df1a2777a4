// The self-updater's limits against real servers: a request that receives
// nothing for the stall limit fails with its text, a slow one that keeps
// receiving does not; a download over 256 MiB is refused, announced or not;
// and calls made at once share one request.

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "flow/updater_fixture.hpp"
#include "runtime/blocking.hpp"
#include "services/updater/updater.hpp"

namespace lumivane::services {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using updater_testing::UpdateFeed;
using Clock = std::chrono::steady_clock;

// Every updater from make_updater gets this stall limit, and kStallText repeats it as "2 s", so a
// change here must change that text too. The timing checks below use 2.0 as their lower bound.
constexpr auto kStall = 2s;
const std::string kStallText = "Request failed: no data received for 2 s";

// Tallies what a download reports through its two callbacks. Both lambdas capture `this`, so a
// Received must outlive the download it was handed to; each test keeps it on the stack until run
// returns.
struct Received {
  std::uint64_t bytes = 0;
  std::size_t chunks = 0;
  std::vector<std::optional<std::uint64_t>> totals;
  int finished = 0;

  DownloadChunkCallback on_chunk() {
    // Each chunk adds its length to the byte count and records the total it came with. One chunk
    // whose total is the full size marks a download answered from kept bytes.
    return [this](std::size_t length, std::optional<std::uint64_t> total) {
      bytes += length;
      ++chunks;
      totals.push_back(total);
    };
  }
  DownloadFinishCallback on_finish() {
    // Tests expect 0 after a failed download and exactly 1 after a successful one.
    return [this] { ++finished; };
  }
};

// A port on 127.0.0.1 that accepts every connection and never answers: the
// TLS handshake never begins to be answered. Connections stay open until the
// object goes.
class SilentPort {
 public:
  // Port 0 lets the system pick a free port. The first accept is queued before io_.run starts, so
  // run has pending work and does not return at once.
  SilentPort() : acceptor_(io_, {asio::ip::address_v4::loopback(), 0}) {
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  // Stopping abandons the pending accept so run returns and the join ends. The held sockets close
  // afterwards, when connections_ is destroyed.
  ~SilentPort() {
    io_.stop();
    thread_.join();
  }

  // Reads the port the system actually bound, which is the one the test routes the updater to.
  int port() const { return acceptor_.local_endpoint().port(); }
  int accepted() const { return accepted_; }

 private:
  // A successful accept queues the next one, so any number of connections are taken. An error ends
  // the chain. Moving each socket into connections_ is what keeps it open; a socket left in the
  // handler would close when the handler returns.
  void accept() {
    acceptor_.async_accept([this](std::error_code error, asio::ip::tcp::socket connection) {
      if (error) return;
      ++accepted_;
      connections_.push_back(std::move(connection));
      accept();
    });
  }

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::list<asio::ip::tcp::socket> connections_;  // touched on the thread only
  // Atomic because the io thread increments it while the test thread reads it through accepted().
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

class UpdaterLimits : public ::testing::Test {
 protected:
  // One feed serves the whole suite. Each test sets its own routes on the shared server before it
  // makes a request.
  static void SetUpTestSuite() { feed_ = std::make_unique<UpdateFeed>(); }
  static void TearDownTestSuite() { feed_.reset(); }

  // The feed's hooks with only the stall limit shortened to kStall.
  static UpdaterHooks hooks() {
    UpdaterHooks hooks = feed_->hooks();
    hooks.stall_limit = kStall;
    return hooks;
  }
  // The default arguments are evaluated at each call, so every updater gets its own hooks and
  // settings. Current version 5.3.7 makes a 5.4.0 manifest an offer. A failed create is recorded
  // as a test failure.
  static std::unique_ptr<Updater> make_updater(UpdaterHooks with = hooks(),
                                               UpdaterSettings settings = feed_->settings()) {
    auto updater =
        Updater::create(std::move(settings), *parse_semver("5.3.7"), {}, {}, std::move(with));
    EXPECT_TRUE(updater.ok()) << updater.error().text;
    return updater.ok() ? std::move(updater.value()) : nullptr;
  }
  // Elapsed wall time in seconds, compared against the 2.0 stall bound and the 12.0 upper bound.
  static double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  static inline std::unique_ptr<UpdateFeed> feed_;
};

TEST_F(UpdaterLimits, ARequestThatReceivesNothingEndsAfterTheStallLimit) {
  // hold_until_file names this path, which is never created, so the server holds the first case's
  // response for good.
  const std::string never = (feed_->dir() / "never-made").string();
  const json manifest = {{"body", feed_->manifest("5.4.0", "c2ln").dump()}};
  struct Case {
    const char* name;
    json route;  // of both /latest.json and /app.bin
    // The most bytes on_chunk may report before the stall: 0 when nothing or only headers arrive,
    // 100000 when the body stops after 100000 bytes.
    std::uint64_t at_most_received;
  };
  const Case cases[] = {
      {"accepts, never answers", {{"body", "x"}, {"hold_until_file", never}}, 0},
      {"stops after the headers", {{"body_size", 1000000}, {"stall_after_bytes", 0}}, 0},
      {"stops mid-body", {{"body_size", 1000000}, {"stall_after_bytes", 100000}}, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same route answers both the manifest and the binary, so check and download stall the
    // same way. A fresh updater each case carries nothing over.
    feed_->server().set_routes({{"/latest.json", c.route}, {"/app.bin", c.route}});
    auto updater = make_updater();

    auto start = Clock::now();
    auto checked = updater_testing::run(updater->check());
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().text, "Update check failed: " + kStallText);
    EXPECT_GE(seconds_since(start), 2.0);
    // Failing no sooner than the limit shows the stall timer caused the failure. The 12 s bound
    // leaves slack for a loaded machine.
    EXPECT_LT(seconds_since(start), 12.0);

    Received received;
    start = Clock::now();
    // The release is built from the feed directly, because the check above failed and offered
    // nothing.
    auto downloaded = updater_testing::run(
        updater->download(feed_->release("c2ln"), received.on_chunk(), received.on_finish()));
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error().text, "Download failed: " + kStallText);
    EXPECT_GE(seconds_since(start), 2.0);
    EXPECT_LT(seconds_since(start), 12.0);
    EXPECT_LE(received.bytes, c.at_most_received);
    EXPECT_EQ(received.finished, 0);
    // A download that failed must keep nothing for install.
    EXPECT_EQ(updater_testing::run(updater->install(feed_->release("c2ln"))).error().text,
              "The update has not been downloaded");
  }
}

TEST_F(UpdaterLimits, AHandshakeThatNeverCompletesEndsAfterTheStallLimit) {
  // The TCP connection is accepted, but no TLS reply ever comes, so only the stall limit can end
  // the check.
  const SilentPort silent;
  const std::string at =
      std::string(updater_testing::kTestHost) + ":" + std::to_string(silent.port());
  UpdaterHooks silent_hooks = hooks();
  silent_hooks.resolve = {at + ":127.0.0.1"};
  UpdaterSettings settings = feed_->settings();
  settings.endpoint = "https://" + at + "/latest.json";
  auto updater = make_updater(silent_hooks, settings);
  const auto start = Clock::now();
  auto checked = updater_testing::run(updater->check());
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().text, "Update check failed: " + kStallText);
  EXPECT_GE(seconds_since(start), 2.0);
  EXPECT_LT(seconds_since(start), 12.0);
  // At least one accepted connection shows the updater got past connect, so the failure came from
  // the silent handshake.
  EXPECT_GE(silent.accepted(), 1);
}

TEST_F(UpdaterLimits, ASlowDownloadThatKeepsReceivingIsNotCutOff) {
  // One byte every 0.7 s for longer than twice the stall limit.
  const auto [file, signature] = feed_->publish("drip.bin", "dripping");
  feed_->server().set_routes(
      {{"/app.bin", {{"body_file", file.string()}, {"piece_bytes", 1}, {"piece_delay", 0.7}}}});
  Received received;
  const auto start = Clock::now();
  auto downloaded = updater_testing::run(make_updater()->download(
      feed_->release(signature), received.on_chunk(), received.on_finish()));
  ASSERT_TRUE(downloaded.ok()) << downloaded.error().text;
  EXPECT_GT(seconds_since(start), 2.0 * 2);
  EXPECT_EQ(received.bytes, 8u);
  EXPECT_EQ(received.finished, 1);
}

TEST_F(UpdaterLimits, ADownloadOverTheLimitIsRefusedAndNothingIsKept) {
  // One byte more than kMaxDownloadBytes, announced as Content-Length.
  const std::string over = std::to_string(kMaxDownloadBytes + 1);
  const std::string too_large = "Download failed: the download is larger than 256 MiB";
  struct Case {
    const char* name;
    json route;
    std::uint64_t at_most_received;
  };
  // The first case also stalls at once, so getting the size text rather than the stall text shows
  // the announced length is checked first. The third case announces no length, and its 1 << 32
  // bytes pass the limit while they are received.
  const Case cases[] = {
      // Refused at the headers, long before the stall limit.
      {"2 GiB announced, body stalled",
       {{"body_size", 1000}, {"content_length", "2147483648"}, {"stall_after_bytes", 0}},
       0},
      {"one byte over announced", {{"body_size", 1000}, {"content_length", over}}, 0},
      // Refused once the bytes pass the limit; none past it is kept.
      {"no length, endless",
       {{"body_size", 1ull << 32}, {"content_length", nullptr}},
       kMaxDownloadBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    feed_->server().set_routes({{"/app.bin", c.route}});
    auto updater = make_updater();
    Received received;
    auto downloaded = updater_testing::run(
        updater->download(feed_->release("c2ln"), received.on_chunk(), received.on_finish()));
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error().text, too_large);
    EXPECT_LE(received.bytes, c.at_most_received);
    // A refused download never calls its finish callback, and the install below shows nothing was
    // kept.
    EXPECT_EQ(received.finished, 0);
    EXPECT_EQ(updater_testing::run(updater->install(feed_->release("c2ln"))).error().text,
              "The update has not been downloaded");
  }
}

TEST_F(UpdaterLimits, ChecksAtOnceShareOneRequestAndHoldNoThread) {
  const std::string release = (feed_->dir() / "release-checks").string();
  // The manifest is held until `release` exists, so every check starts while the first request is
  // still open.
  feed_->server().set_routes(
      {{"/latest.json",
        {{"body", feed_->manifest("5.4.0", "c2ln").dump()}, {"hold_until_file", release}}}});
  // Uses the feed's own hooks without kStall, so the held requests are not cut off while the test
  // waits.
  auto updater = make_updater(feed_->hooks());

  // Started in turn on the runtime: each has asked before the round trips
  // below come back, so all of them ask while the first request is held.
  constexpr int kCalls = 24;
  std::vector<std::future<Result<std::optional<Update>>>> answers;
  // start returns a future at once without waiting for the check, so all 24 are in flight
  // together.
  for (int i = 0; i < kCalls; ++i) answers.push_back(updater_testing::start(updater->check()));
  // While they wait, the runtime's workers and the blocking threads answer
  // at once.
  for (int i = 0; i < 32; ++i) {
    // Each trip through a coroutine and a blocking call has 10 s. If the held checks occupied a
    // worker or blocking thread, these would time out.
    EXPECT_EQ(updater_testing::run([](int n) -> runtime::Task<int> { co_return n; }(i), 10s), i);
    EXPECT_EQ(updater_testing::run(runtime::run_blocking([i] { return i; }), 10s), i);
  }
  // Creating the file releases the held response to every waiting check.
  updater_testing::write_file(release, "");
  for (auto& answer : answers) {
    ASSERT_EQ(answer.wait_for(120s), std::future_status::ready);
    auto offered = answer.get();
    ASSERT_TRUE(offered.ok()) << offered.error().text;
    ASSERT_TRUE(offered->has_value());
    EXPECT_EQ((*offered)->version, "5.4.0");
  }
  // One request for 24 checks shows they shared it.
  EXPECT_EQ(feed_->server().requests().size(), 1u);
  // The feed directory outlives this test, so removing the file keeps the path unmade for any
  // later use.
  std::filesystem::remove(release);
}

TEST_F(UpdaterLimits, DownloadsAtOnceShareOneRequestAndKeepOneRelease) {
  std::string bytes(300000, '\0');
  // i * 11 + 1 fills the 300000 bytes with a varying pattern rather than all zeros.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 11 + 1);
  const auto [file_a, signature_a] = feed_->publish("a.bin", bytes);
  const auto [file_b, signature_b] = feed_->publish("b.bin", bytes + "b");
  feed_->server().set_routes(
      {{"/a.bin", {{"body_file", file_a.string()}, {"piece_bytes", 65536}, {"piece_delay", 0.1}}},
       {"/b.bin", {{"body_file", file_b.string()}}}});
  auto updater = make_updater();
  const Update a = feed_->release(signature_a, "/a.bin");
  const Update b = feed_->release(signature_b, "/b.bin");

  // The second waits for the first and answers from its kept bytes, as one
  // chunk of the whole.
  Received first, second;
  auto one = std::async(std::launch::async, [&] {
    return updater_testing::run(updater->download(a, first.on_chunk(), first.on_finish()));
  });
  auto two = std::async(std::launch::async, [&] {
    return updater_testing::run(updater->download(a, second.on_chunk(), second.on_finish()));
  });
  ASSERT_TRUE(one.get().ok());
  ASSERT_TRUE(two.get().ok());
  EXPECT_EQ(feed_->server().requests().size(), 1u);
  for (const Received* received : {&first, &second}) {
    EXPECT_EQ(received->bytes, bytes.size());
    EXPECT_EQ(received->finished, 1);
  }
  // Whichever call got a single chunk was answered from the kept bytes, and its one total is the
  // whole size.
  const Received& kept = first.chunks == 1 ? first : second;
  ASSERT_EQ(kept.chunks, 1u);
  EXPECT_EQ(kept.totals.front(), bytes.size());

  // A download of another release drops the kept one.
  Received other;
  // Downloading b replaces the kept a, so installing a fails, and b's fetch is the second request.
  ASSERT_TRUE(updater_testing::run(updater->download(b, other.on_chunk(), other.on_finish())).ok());
  EXPECT_EQ(updater_testing::run(updater->install(a)).error().text,
            "The update has not been downloaded");
  EXPECT_EQ(feed_->server().requests().size(), 2u);
}

}  // namespace
}  // namespace lumivane::services
