// The update flow with the real self-updater and runtime against a local HTTPS
// feed, on the scripted shell: the exact page calls of every way it can end.

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "flow/left_out_under_wine.hpp"
#include "flow/updater_service_fixture.hpp"
#include "support/fatal_exit_status.hpp"
#include "update/update_flow.hpp"
#include "update/update_scripts.hpp"
#include "version.hpp"

namespace lumivane::update {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ScriptedShell;
using updater_testing::MinisignKey;
using updater_testing::UpdateFeed;

// Builds the exact state script that the flow itself sends, so each test compares whole script
// texts; the int is narrowed to the 0 to 255 range of std::uint8_t.
std::string state(std::string_view phase, int progress) {
  return update_state_script(phase, static_cast<std::uint8_t>(progress));
}
// Like state, but for a progress-only script; the progress values in these tests run from 1 to 98.
std::string progress(int value) {
  return update_progress_script(static_cast<std::uint8_t>(value));
}

// The fixed scripts of these tests: every run opens with checking at 0, a started download shows
// downloading at 1, a download that is complete and verified shows installing at 100, and each run
// that fails ends with ready at 100.
const std::string kChecking0 = state("checking", 0);
const std::string kDownloading1 = state("downloading", 1);
const std::string kInstalling100 = state("installing", 100);
const std::string kReady100 = state("ready", 100);

// The value of a progress script, or -1 for any other script.
int progress_value(const std::string& script) {
  // Tries every value a std::uint8_t can hold until one builds the same text. For example, a
  // script equal to progress(98) gives 98, and kInstalling100 matches no progress script, so it
  // gives -1.
  for (int value = 0; value <= 255; ++value) {
    if (script == progress(value)) return value;
  }
  return -1;
}

// Stands in for the end of the process: the thread that started the
// installer never comes back, as with the real exit.
[[noreturn]] void never_return() {
  // No one ever sets this promise, so the wait blocks the calling thread for good; the abort only
  // keeps [[noreturn]] true if the wait ever came back.
  std::promise<void> never;
  never.get_future().wait();
  std::abort();
}

// Runs the flow on a thread and executor of its own, for a flow whose exit
// never returns: they stay with it until the test program ends, and the
// runtime's workers stay free.
void start_on_own_thread(UpdateTask task) {
  // The io_context is leaked and its thread is detached on purpose. The flow's exit hook blocks
  // inside run() forever, so the context can never be destroyed or joined, and the blocked thread
  // is not one of the runtime's workers.
  auto* executor = new asio::io_context();
  asio::co_spawn(*executor, run_update_flow(std::move(task)), asio::detached);
  std::thread([executor] { executor->run(); }).detach();
}

// done is set only after the whole flow has been awaited, so run_flow reads the scripts only after
// the last one was sent. If the flow ends by exception, set_value is skipped and run_flow reports
// a flow that did not end.
runtime::Task<void> run_then_signal(UpdateTask task, std::shared_ptr<std::promise<void>> done) {
  co_await run_update_flow(std::move(task));
  done->set_value();
}

// Opens "main" on the start page, as the setup step does. The flow reports to this window, which
// is why scripts_on_main expects every evaluation to carry that label.
shell::Window open_main_window(ScriptedShell& shell) {
  shell::WindowOptions options;
  options.label = "main";
  options.address = shell::WebviewAddress::built_in("index.html?lang=en");
  auto window = shell.handle().build_window(std::move(options));
  EXPECT_TRUE(window.ok());
  return *window;
}

// The scripts evaluated so far, all of which went to "main".
std::vector<std::string> scripts_on_main(ScriptedShell& shell) {
  // Scripts already handed over run before this round trip returns.
  shell.on_main_and_wait([] {});
  // A script sent to another label is still kept in the list, so the failed label check and the
  // script comparison both show it.
  std::vector<std::string> scripts;
  for (const auto& [label, script] : shell.evals()) {
    EXPECT_EQ(label, "main");
    scripts.push_back(script);
  }
  return scripts;
}

// A release as the feed serves it: the bytes in a file, and a signature.
struct Release {
  fs::path file;
  std::string signature;
};

// The feed server and the second key are static, so they are built once for the whole suite and
// shared by every test. Each test serves its own routes through set_routes. work_ and installs_
// are fresh for each test.
class UpdateFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    feed_ = std::make_unique<UpdateFeed>();
    // A second minisign key in the feed's folder. Releases signed with it must fail verification
    // against the feed's own key, which is the key the settings carry.
    other_key_ = std::make_unique<MinisignKey>(MinisignKey::make(feed_->dir(), "other"));
  }
  // Releases the key before the feed, in the reverse of their creation order.
  static void TearDownTestSuite() {
    other_key_.reset();
    feed_.reset();
  }

  // installs_ starts empty in every test, so fs::is_empty shows whether any installer was written
  // out.
  void SetUp() override {
    installs_ = work_ / "installs";
    fs::create_directory(installs_);
  }

  // The feed's CA and host, installers written below `installs_`, and an exit
  // that must not be reached unless a test says so.
  services::UpdaterHooks hooks() const {
    // Starts from the feed's hooks, which carry its CA and host, and sends written installers into
    // installs_.
    services::UpdaterHooks hooks = feed_->hooks();
    hooks.temp_dir = installs_;
    // Records a failure and then blocks instead of returning, because a real exit never hands
    // control back to the flow.
    hooks.exit_process = [](int code) {
      ADD_FAILURE() << "the process would have ended with " << code;
      never_return();
    };
    return hooks;
  }
  static json settings() {
    // Feed URL and the feed key's public key, in the JSON form that the updater service reads.
    return updater_testing::settings_json(feed_->feed_url(), feed_->key().pubkey());
  }

  // Serves a manifest offering 5.4.0 with `signature`, and `download`.
  static void serve(const std::string& signature, const json& download) {
    // Replaces all routes. The manifest offers 5.4.0, and the download is fetched from /app.bin,
    // the path every download case expects.
    feed_->server().set_routes(
        {{"/latest.json", {{"body", feed_->manifest("5.4.0", signature).dump()}}},
         {"/app.bin", download}});
  }
  // A route whose body is the file's bytes.
  static json file_route(const fs::path& file) { return {{"body_file", file.string()}}; }

  // Runs the flow to its end and returns the scripts evaluated on "main".
  std::vector<std::string> run_flow(const json& settings, services::UpdaterHooks hooks) {
    // Each run gets a new shell with its own updater, so no state carries over from one run to the
    // next.
    auto shell = updater_testing::shell_with_updater(std::move(hooks), settings);
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    runtime::spawn_detached(
        run_then_signal(UpdateTask{shell->handle(), open_main_window(*shell)}, done));
    // A hung flow yields an empty list after two minutes, so the comparison that follows fails
    // instead of blocking the suite.
    if (finished.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
      ADD_FAILURE() << "the flow did not end";
      return {};
    }
    return scripts_on_main(*shell);
  }

  // The path of each request the feed server logged. The tests compare this against a single run
  // made right after set_routes.
  std::vector<std::string> requested_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : feed_->server().requests()) paths.push_back(request["path"]);
    return paths;
  }

  static inline std::unique_ptr<UpdateFeed> feed_;
  static inline std::unique_ptr<MinisignKey> other_key_;
  updater_testing::TempDir work_;
  fs::path installs_;
};

// The manifest is served, but the log must stay empty: with a key it cannot use, the updater is
// never built, so nothing is fetched and the flow goes straight from checking 0 to ready 100.
TEST_F(UpdateFlow, AnUpdaterThatCannotBeBuiltEndsInReady) {
  feed_->server().set_routes(
      {{"/latest.json", {{"body", feed_->manifest("5.4.0", "c2ln").dump()}}}});
  json bad_key = settings();
  // A public key that the updater refuses.
  bad_key["pubkey"] = "bm90IGEga2V5Cg==";
  EXPECT_EQ(run_flow(bad_key, hooks()), (std::vector<std::string>{kChecking0, kReady100}));
  EXPECT_TRUE(requested_paths().empty());
}

TEST_F(UpdateFlow, AFeedThatOffersNothingEndsInReadyWithoutADownload) {
  // Three manifests, each lacking one part the flow needs: the version, this platform's signature,
  // or this platform's entry.
  json no_version = feed_->manifest("5.4.0", "c2ln");
  no_version.erase("version");
  json no_signature = feed_->manifest("5.4.0", "c2ln");
  no_signature["platforms"][updater_testing::kPlatform].erase("signature");
  json other_platform_only = feed_->manifest("5.4.0", "c2ln");
  other_platform_only["platforms"].erase(updater_testing::kPlatform);
  // A local port that refuses connections. Its URL replaces the endpoint in the "unreachable" case
  // only.
  const updater_testing::RefusingPort refusing;
  const std::string unreachable = refusing.url("/latest.json");

  struct Case {
    const char* name;
    json feed;               // the route of /latest.json
    std::string endpoint{};  // instead of the feed's
  };
  const Case cases[] = {
      {"unreachable", {{"body", feed_->manifest("5.4.0", "c2ln").dump()}}, unreachable},
      {"error status", {{"status", 500}, {"body", feed_->manifest("5.4.0", "c2ln").dump()}}},
      {"not found", {{"status", 404}, {"body", "not here"}}},
      {"not JSON", {{"body", "<html>maintenance</html>"}}},
      {"cut short", {{"body", feed_->manifest("5.4.0", "c2ln").dump()}, {"send_bytes", 20}}},
      {"missing version", {{"body", no_version.dump()}}},
      {"missing signature", {{"body", no_signature.dump()}}},
      {"no entry for this platform", {{"body", other_platform_only.dump()}}},
      {"equal version", {{"body", feed_->manifest(LUMIVANE_VERSION_LITERAL, "c2ln").dump()}}},
      {"equal version with build metadata",
       {{"body", feed_->manifest(LUMIVANE_VERSION_LITERAL "+b.2", "c2ln").dump()}}},
      {"lower version", {{"body", feed_->manifest("5.3.6", "c2ln").dump()}}},
      {"pre-release of the running version",
       {{"body", feed_->manifest(LUMIVANE_VERSION_LITERAL "-rc.1", "c2ln").dump()}}},
      {"malformed version", {{"body", feed_->manifest("5.4", "c2ln").dump()}}},
  };
  // /app.bin is served in every case, so a wrong download would show up in the path log.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    feed_->server().set_routes({{"/latest.json", c.feed}, {"/app.bin", {{"body", "never"}}}});
    json case_settings = settings();
    // Only a case that sets endpoint points the settings away from the feed server.
    if (!c.endpoint.empty()) case_settings["endpoints"] = {c.endpoint};

    // Every case ends the same way: no update is offered, so the flow goes from checking 0 to
    // ready 100. Versions equal in precedence are not offered (build metadata does not count), and
    // neither are lower ones such as 5.3.6 or a pre-release of the running version. The feed
    // server sees one request, or none when the feed is unreachable.
    EXPECT_EQ(run_flow(case_settings, hooks()), (std::vector<std::string>{kChecking0, kReady100}));
    const auto paths = requested_paths();
    EXPECT_EQ(paths, c.endpoint.empty() ? std::vector<std::string>{"/latest.json"}
                                        : std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(installs_));
  }
}

TEST_F(UpdateFlow, AFailedDownloadOrSignatureEndsInReadyAndStartsNothing) {
  // A real installer, small enough to arrive in one chunk: only the fault
  // under test keeps it from running.
  const fs::path never_written = work_ / "never-written";
  // A working installer that would write never_written if it ran. The next assertion keeps it
  // below 16384 bytes, so it arrives in a single chunk.
  const std::string installer = updater_testing::recording_installer(never_written, 700);
  ASSERT_LT(installer.size(), 16384u);
  const auto [installer_file, good_signature] = feed_->publish("installer.bin", installer);
  const fs::path truncated = feed_->dir() / "truncated.bin";
  // The first half of the installer, served with its own length, so it arrives whole in one chunk
  // at progress 98 and then fails verification.
  updater_testing::write_file(truncated, installer.substr(0, installer.size() / 2));
  const std::string other_key_signature =
      feed_->publish("by-other-key.bin", installer, other_key_.get()).second;
  const std::string other_bytes_signature =
      feed_->publish("other-bytes.bin", installer + "\n# more\n").second;
  // Changes one digit in the trusted comment. Minisign covers that comment with its global
  // signature, so verification must fail even though the bytes are untouched.
  const std::string changed_comment = [&] {
    std::string text = updater_testing::unbase64(good_signature);
    const std::string from = "trusted comment: timestamp:1700000000";
    text.replace(text.find(from), from.size(), "trusted comment: timestamp:1700000001");
    return updater_testing::base64(text);
  }();
  const auto [empty_file, empty_signature] = feed_->publish("empty.bin", "");
  // 1000 fixed bytes that are not an installer, the same on every run.
  std::string junk(1000, '\0');
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 13 + 5);
  const auto [junk_file, junk_signature] = feed_->publish("junk.bin", junk);

  // Progress is scaled to 98 of the announced length. An error status ends the flow right after
  // downloading 1. A single full chunk reports 98, then verification or writing the installer
  // fails after installing 100.
  const std::vector<std::string> cut_before_finish = {kChecking0, kDownloading1, kReady100};
  const std::vector<std::string> one_chunk_then_fail = {kChecking0, kDownloading1, progress(98),
                                                        kInstalling100, kReady100};
  struct Case {
    const char* name;
    std::string signature;
    json download;
    std::vector<std::string> expected;
    // When true, temp_dir points at a folder that does not exist.
    bool unwritable = false;  // no folder to write the installer in
  };
  const Case cases[] = {
      {"download not found",
       good_signature,
       {{"status", 404}, {"body", "gone"}},
       cut_before_finish},
      {"download error status",
       good_signature,
       {{"status", 500}, {"body", "oops"}},
       cut_before_finish},
      // 100 of 1,000 announced bytes, then the connection ends: 9.8 -> 10.
      {"fails midway",
       junk_signature,
       {{"body_file", junk_file.string()}, {"send_bytes", 100}},
       {kChecking0, kDownloading1, progress(10), kReady100}},
      {"truncated", good_signature, file_route(truncated), one_chunk_then_fail},
      {"empty",
       good_signature,
       {{"body", ""}},
       {kChecking0, kDownloading1, kInstalling100, kReady100}},
      // A verified download that cannot be started fails after the window
      // shell's clean-up before exit; the page still hears "ready" 100.
      {"empty and signed so",
       empty_signature,
       {{"body", ""}},
       {kChecking0, kDownloading1, kInstalling100, kReady100}},
      {"signature missing", "", file_route(installer_file), one_chunk_then_fail},
      {"signature malformed", updater_testing::base64("untrusted comment: x\nnot base64\n"),
       file_route(installer_file), one_chunk_then_fail},
      {"signature not base64", "%%%", file_route(installer_file), one_chunk_then_fail},
      {"signed with another key", other_key_signature, file_route(installer_file),
       one_chunk_then_fail},
      {"signed over other bytes", other_bytes_signature, file_route(installer_file),
       one_chunk_then_fail},
      {"trusted comment changed", changed_comment, file_route(installer_file), one_chunk_then_fail},
      {"not an installer",
       junk_signature,
       file_route(junk_file),
       {kChecking0, kDownloading1, progress(98), kInstalling100, kReady100}},
      {"installer cannot be written out", good_signature, file_route(installer_file),
       one_chunk_then_fail, true},
  };
  // Every case must fetch both the manifest and /app.bin, write nothing into installs_, and never
  // run the installer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.signature, c.download);
    services::UpdaterHooks case_hooks = hooks();
    if (c.unwritable) case_hooks.temp_dir = work_ / "no-such-folder";

    EXPECT_EQ(run_flow(settings(), case_hooks), c.expected);
    EXPECT_EQ(requested_paths(), (std::vector<std::string>{"/latest.json", "/app.bin"}));
    EXPECT_TRUE(fs::is_empty(installs_)) << "an installer was written out";
    EXPECT_FALSE(fs::exists(never_written)) << "an installer ran";
  }
}

TEST_F(UpdateFlow, WithoutContentLengthEveryChunkReports35) {
  updater_testing::LeftOutUnderWine left_out;
  // Under Wine this test is skipped and only reported.
  if (left_out.leaves_out("the whole test", left_out.kBodyEndsByClose)) return left_out.report();
  // 200000 bytes, which takes many chunks: 200000 / 16384 rounds up to 13.
  std::string junk(200000, '\0');
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 31 + 7);
  // Signed with the other key, so the download finishes and verification then fails. Nothing runs.
  const auto [file, signature] = feed_->publish("no-length.bin", junk, other_key_.get());
  // A null content_length sends no length header, so the download has no total to scale progress
  // against.
  serve(signature, {{"body_file", file.string()}, {"content_length", nullptr}});

  const auto scripts = run_flow(settings(), hooks());
  // Chunks are 16 KiB at most.
  ASSERT_GE(scripts.size(), 4u + (junk.size() + 16383) / 16384);
  EXPECT_EQ(scripts[0], kChecking0);
  EXPECT_EQ(scripts[1], kDownloading1);
  // Every script between downloading 1 and installing 100 is the fixed value 35.
  for (std::size_t i = 2; i + 2 < scripts.size(); ++i) EXPECT_EQ(scripts[i], progress(35)) << i;
  // Signed with another key.
  EXPECT_EQ(scripts[scripts.size() - 2], kInstalling100);
  EXPECT_EQ(scripts.back(), kReady100);
}

TEST_F(UpdateFlow, AStartedInstallerEndsTheProcessWithZero) {
  // The installer writes its arguments into this FIFO, and read_record reads them back from it.
  const fs::path fifo = updater_testing::make_record_fifo(work_.path());
  // Long enough for many chunks.
  const std::string installer = updater_testing::recording_installer(fifo, 200000);
  const auto [file, signature] = feed_->publish("installer.bin", installer);
  serve(signature, file_route(file));

  // The exit hook stores the code and then blocks forever, like the real exit. This is why the
  // flow runs on its own thread and executor.
  auto exit_code = std::make_shared<std::promise<int>>();
  auto exited = exit_code->get_future();
  services::UpdaterHooks ending = hooks();
  ending.exit_process = [exit_code](int code) {
    exit_code->set_value(code);
    never_return();
  };
  auto shell = updater_testing::shell_with_updater(ending, settings());
  // The flow is not awaited: its exit never returns, so the test waits on the exit code instead.
  start_on_own_thread(UpdateTask{shell->handle(), open_main_window(*shell)});

  ASSERT_EQ(exited.wait_for(std::chrono::minutes(2)), std::future_status::ready)
      << "the process did not end";
  EXPECT_EQ(exited.get(), 0);
  const auto record = updater_testing::read_record(fifo);
  ASSERT_TRUE(record.has_value()) << "the installer did not run";
  // The installer runs in passive mode, followed by the arguments this test program itself was
  // started with.
  std::vector<std::string> expected_arguments{"passive"};
  for (const auto& argument : updater_testing::own_arguments()) {
    expected_arguments.push_back(argument);
  }
  EXPECT_EQ(*record, expected_arguments);

  // Checking, downloading 1, one rising progress per chunk up to 98, then
  // installing 100 and nothing after it.
  const auto scripts = scripts_on_main(*shell);
  // At least checking, downloading and installing, plus one progress per 16 KiB chunk: 3 + 13 = 16
  // for 200000 bytes.
  ASSERT_GE(scripts.size(), 3u + (installer.size() + 16383) / 16384);
  EXPECT_EQ(scripts[0], kChecking0);
  EXPECT_EQ(scripts[1], kDownloading1);
  // Starts at 1, the value of downloading. Progress must never fall, never exceed 98, and must
  // finish at exactly 98.
  int last = 1;
  for (std::size_t i = 2; i + 1 < scripts.size(); ++i) {
    const int value = progress_value(scripts[i]);
    EXPECT_GE(value, last) << scripts[i];
    EXPECT_LE(value, 98) << scripts[i];
    last = value;
  }
  EXPECT_EQ(last, 98);
  // Installing 100 is the last script, because the exit hook stops the flow before ready is sent.
  EXPECT_EQ(scripts.back(), kInstalling100);
}

TEST(UpdateFlowDeathTest, AMissingUpdaterServiceEndsTheProcess) {
  // The threadsafe style re-runs the test binary for the child, so the shell and the runtime start
  // fresh inside it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto shell = ScriptedShell::create();
        runtime::spawn_detached(
            run_update_flow(UpdateTask{shell->handle(), open_main_window(*shell)}));
        // The bound only keeps a flow that goes on from hanging the run.
        std::promise<void> never;
        (void)never.get_future().wait_for(std::chrono::minutes(1));
        std::exit(0);
      },
      testing::ended_by_fatal_exit(), "state not managed for service `updater`");
}

}  // namespace
}  // namespace lumivane::update
