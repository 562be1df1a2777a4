// The registered "updater" service: its settings, the updaters it builds, and
// the pages' commands answered on the runtime against a local HTTPS feed.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "flow/updater_service_fixture.hpp"
#include "runtime/blocking.hpp"
#include "services/updater_service.hpp"
#include "update/update_flow.hpp"

namespace lumivane::services {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ScriptedShell;
using updater_testing::UpdateFeed;

// on_main_thread records where the reply ran. It is left out of ==, so comparisons with resolved
// and rejected check only ok and body.
struct Answer {
  bool ok = false;
  std::string body;
  bool on_main_thread = false;

  bool operator==(const Answer& other) const { return ok == other.ok && body == other.body; }
};

// Lets gtest print an Answer in a failure message.
std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  return out << (answer.ok ? "resolved " : "rejected ") << answer.body;
}

// The reply a command should resolve with, leaving on_main_thread false.
Answer resolved(std::string body) {
  return {true, std::move(body)};
}
Answer rejected(std::string body) {
  return {false, std::move(body)};
}

// One feed serves the suite; each test gets a fresh work directory and shell.
class UpdaterServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { feed_ = std::make_unique<UpdateFeed>(); }
  static void TearDownTestSuite() { feed_.reset(); }

  // Installs go to a per-test directory. exit_process only records the code, so an install returns
  // instead of ending the test run.
  void SetUp() override {
    installs_ = work_ / "installs";
    fs::create_directory(installs_);
    UpdaterHooks hooks = feed_->hooks();
    hooks.temp_dir = installs_;
    hooks.exit_process = [this](int code) { exit_codes_.push_back(code); };
    shell_ = updater_testing::shell_with_updater(
        hooks, updater_testing::settings_json(feed_->feed_url(), feed_->key().pubkey()));
  }

  UpdaterService& service() { return shell_->handle().service<UpdaterService>("updater"); }

  // Hands `command` to the service on the main thread, as the command bridge
  // does, and waits for its answer, which a known command gives on the runtime.
  Answer call(const std::string& command, bool known = true) {
    // On timeout the default Answer (not ok, empty body) is returned, and it will not match any
    // expected answer.
    auto answered = send(command);
    if (answered.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
      ADD_FAILURE() << command << " was not answered";
      return {};
    }
    Answer answer = answered.get();
    // Unknown commands skip this check, because only a known command is answered on the runtime.
    if (known) {
      EXPECT_FALSE(answer.on_main_thread) << command << " was answered on the main thread";
    }
    return answer;
  }

  // Hands `command` to the service on the main thread and returns its answer
  // to come.
  std::future<Answer> send(const std::string& command) {
    // Shared because the reply callback outlives this frame. The callback asks the shell which
    // thread it is on at the moment of answering.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answered = promise->get_future();
    shell::Reply reply([promise, shell = shell_.get()](bool ok, std::string body) {
      promise->set_value(Answer{ok, std::move(body), shell->is_main_thread()});
    });
    // Blocks until handle_command returns on the main thread, so capturing by reference is sound.
    // The answer itself may arrive later.
    shell_->on_main_and_wait([&] {
      service().handle_command(command,
                               shell::PageCall{"plugin:updater|" + command, json::object(),
                                               shell::Window(shell_, "main"), reply, std::nullopt});
    });
    return answered;
  }

  // Serves version `version` of a release with `bytes`, signed by the feed's
  // key unless `signature` is given.
  void serve(const std::string& version, const std::string& bytes,
             std::optional<std::string> signature = std::nullopt) {
    // Publishing signs the bytes with the feed's key. A given signature replaces that one in the
    // manifest, so a test can serve a wrong one.
    auto [file, signed_as] = feed_->publish("release.bin", bytes);
    feed_->server().set_routes(
        {{"/latest.json",
          {{"body", feed_->manifest(version, signature.value_or(signed_as)).dump()}}},
         {"/app.bin", {{"body_file", file.string()}}}});
  }

  static inline std::unique_ptr<UpdateFeed> feed_;
  updater_testing::TempDir work_;
  fs::path installs_;
  std::vector<int> exit_codes_;
  // Replaced in some tests by a shell built with different hooks.
  std::shared_ptr<ScriptedShell> shell_;
};

TEST_F(UpdaterServiceTest, TheBuiltInSettingsInitializeAndBuildAnUpdater) {
  shell::ShellParts parts;
  // A service built without hooks uses its built-in settings once initialized.
  parts.services.push_back(std::make_unique<UpdaterService>());
  auto shell = ScriptedShell::create(std::move(parts));
  auto& built_in = shell->handle().service<UpdaterService>("updater");
  // Until it is initialized, building an updater fails.
  EXPECT_EQ(built_in.build_updater().error().text, "The updater is not initialized");

  auto initialized = shell->initialize_services();
  ASSERT_TRUE(initialized.ok()) << initialized.error().text;
  ASSERT_TRUE(built_in.settings().has_value());
  EXPECT_EQ(built_in.settings()->install_mode, InstallMode::kPassive);
  EXPECT_FALSE(built_in.settings()->allow_downgrades);
  EXPECT_TRUE(built_in.settings()->endpoint.starts_with("https://"));
  EXPECT_TRUE(built_in.build_updater().ok());
}

TEST_F(UpdaterServiceTest, MalformedSettingsFailInitializationWithTheirFault) {
  const json good = updater_testing::settings_json(feed_->feed_url(), feed_->key().pubkey());
  // Each case copies the good settings and breaks one field, so the error names that one fault.
  json two_endpoints = good;
  two_endpoints["endpoints"].push_back(feed_->feed_url());
  json plain_http = good;
  plain_http["endpoints"] = {"http://127.0.0.1/latest.json"};
  json no_key = good;
  no_key.erase("pubkey");
  json bad_mode = good;
  bad_mode["windows"]["installMode"] = "silent";
  json insecure = good;
  insecure["dangerousAcceptInvalidCerts"] = true;

  const std::pair<json, std::string> cases[] = {
      {json(), "Invalid updater settings: not a JSON object"},
      {two_endpoints,
       "Invalid updater settings: \"endpoints\" must be an array of exactly one address"},
      {plain_http, "Invalid updater settings: the endpoint does not use https"},
      {no_key, "Invalid updater settings: \"pubkey\" must be a non-empty string"},
      {bad_mode,
       "Invalid updater settings: \"installMode\" must be \"passive\", \"quiet\" or \"basicUi\""},
      {insecure, "Invalid updater settings: \"dangerousAcceptInvalidCerts\" is not supported"},
  };
  for (const auto& [settings, text] : cases) {
    // A fresh service per case. A failed initialize leaves no settings behind, and no updater can
    // be built.
    UpdaterService fresh(feed_->hooks());
    auto initialized = fresh.initialize(shell_->handle(), settings);
    ASSERT_FALSE(initialized.ok()) << settings.dump();
    EXPECT_EQ(initialized.error().text, text);
    EXPECT_FALSE(fresh.settings().has_value());
    EXPECT_FALSE(fresh.build_updater().ok());
  }
}

TEST_F(UpdaterServiceTest, CheckAnswersTheOfferedReleaseOrNull) {
  serve("5.4.0", "bytes");
  const Answer offered = call("check");
  ASSERT_TRUE(offered.ok) << offered.body;
  // currentVersion is the updater's own 5.3.7. The date and body come from the feed's manifest.
  EXPECT_EQ(json::parse(offered.body), (json{{"version", "5.4.0"},
                                             {"currentVersion", "5.3.7"},
                                             {"date", "2025-01-31T12:00:00Z"},
                                             {"body", "Release notes"}}));

  serve("5.3.7", "bytes");
  // A feed version equal to the current one offers nothing, and the answer is null.
  EXPECT_EQ(call("check"), resolved("null"));
  // The last check offered nothing: there is nothing to download.
  EXPECT_EQ(call("download"), rejected("No update has been offered: check for one first"));

  feed_->server().set_routes({{"/latest.json", {{"status", 500}, {"body", "oops"}}}});
  EXPECT_EQ(call("check"), rejected("Update check failed with status: 500"));
}

TEST_F(UpdaterServiceTest, CommandsBeforeACheckAndUnknownCommandsAreRejected) {
  EXPECT_EQ(call("download"), rejected("No update has been offered: check for one first"));
  EXPECT_EQ(call("install"), rejected("No update has been offered: check for one first"));
  EXPECT_EQ(call("download_and_install"),
            rejected("No update has been offered: check for one first"));
  EXPECT_EQ(call("rollback", false),
            rejected("plugin:updater|rollback is not offered by this shell"));
  // Rejected commands wrote nothing into the install directory.
  EXPECT_TRUE(fs::is_empty(installs_));
}

TEST_F(UpdaterServiceTest, DownloadKeepsTheVerifiedReleaseForInstall) {
  const fs::path fifo = updater_testing::make_record_fifo(work_.path());
  // The release bytes are the recording installer, so running it writes its arguments into the
  // FIFO.
  serve("5.4.0", updater_testing::recording_installer(fifo));
  ASSERT_TRUE(call("check").ok);
  EXPECT_EQ(call("install"), rejected("The update has not been downloaded"));

  // Download resolves without writing into installs_; the file appears only when installed.
  EXPECT_EQ(call("download"), resolved("null"));
  EXPECT_TRUE(fs::is_empty(installs_)) << "written before the install";
  EXPECT_TRUE(exit_codes_.empty());

  // The test's exit returns, so the call is answered.
  EXPECT_EQ(call("install"), resolved("null"));
  // The recorded exit code 0 shows install ended the way it ends the process.
  EXPECT_EQ(exit_codes_, std::vector<int>{0});
  const auto record = updater_testing::read_record(fifo);
  ASSERT_TRUE(record.has_value()) << "the installer did not run";
  ASSERT_FALSE(record->empty());
  // The first argument is the install mode from the settings.
  EXPECT_EQ(record->front(), "passive");
}

TEST_F(UpdaterServiceTest, DownloadAndInstallStartsTheInstaller) {
  const fs::path fifo = updater_testing::make_record_fifo(work_.path());
  serve("5.4.0", updater_testing::recording_installer(fifo));
  ASSERT_TRUE(call("check").ok);
  EXPECT_EQ(call("download_and_install"), resolved("null"));
  EXPECT_EQ(exit_codes_, std::vector<int>{0});
  const auto record = updater_testing::read_record(fifo);
  ASSERT_TRUE(record.has_value()) << "the installer did not run";
  std::vector<std::string> expected{"passive"};
  // The installer gets the install mode followed by this test program's own arguments.
  for (const auto& argument : updater_testing::own_arguments()) expected.push_back(argument);
  EXPECT_EQ(*record, expected);
}

TEST_F(UpdaterServiceTest, AWronglySignedReleaseIsRejectedAndNothingIsWritten) {
  auto other = updater_testing::MinisignKey::make(work_.path(), "other");
  const fs::path file = work_ / "release.bin";
  // The file exists only so `other` can sign it. The feed then serves the same bytes with that
  // signature.
  updater_testing::write_file(file, updater_testing::recording_installer(work_ / "never"));
  serve("5.4.0", updater_testing::recording_installer(work_ / "never"), other.sign(file));
  ASSERT_TRUE(call("check").ok);
  EXPECT_EQ(call("download"),
            rejected("Signature verification failed: The signature was made with another key"));
  EXPECT_EQ(call("install"), rejected("The update has not been downloaded"));
  EXPECT_EQ(call("download_and_install"),
            rejected("Signature verification failed: The signature was made with another key"));
  EXPECT_TRUE(exit_codes_.empty());
  EXPECT_TRUE(fs::is_empty(installs_));
  // No "never" file means the installer never ran.
  EXPECT_FALSE(fs::exists(work_ / "never"));
}

TEST_F(UpdaterServiceTest, TheMainThreadHandsTheCommandOnWithoutWaiting) {
  // A feed that answers slowly: a command that ran on the main thread could
  // not have been answered before handle_command returned.
  feed_->server().set_routes({{"/latest.json",
                               {{"body", feed_->manifest("5.3.7", "c2ln").dump()},
                                {"piece_bytes", 16},
                                {"piece_delay", 0.05}}}});
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answered = promise->get_future();
  shell::Reply reply([promise](bool ok, std::string body) {
    promise->set_value(Answer{ok, std::move(body)});
  });
  bool answered_before_return = true;
  shell_->on_main_and_wait([&] {
    service().handle_command("check",
                             shell::PageCall{"plugin:updater|check", json::object(),
                                             shell::Window(shell_, "main"), reply, std::nullopt});
    // Read on the main thread right after handle_command returns, before any runtime answer can
    // arrive.
    answered_before_return = reply.answered();
  });
  EXPECT_FALSE(answered_before_return);
  ASSERT_EQ(answered.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  // Manifest version 5.3.7 equals the current version, so the check resolves null.
  EXPECT_EQ(answered.get(), resolved("null"));
}

// Signals through `done` when the start-up flow ends, so the test can wait for it.
runtime::Task<void> flow_then_signal(update::UpdateTask task,
                                     std::shared_ptr<std::promise<void>> done) {
  co_await update::run_update_flow(std::move(task));
  done->set_value();
}

TEST_F(UpdaterServiceTest, CallsAtOnceUnderASilentFeedHoldNoThreadAndEndAfterTheStallLimit) {
  UpdaterHooks hooks = feed_->hooks();
  hooks.temp_dir = installs_;
  hooks.stall_limit = std::chrono::seconds(2);
  // A shell with the 2 s stall limit, where any attempt to end the process fails the test.
  hooks.exit_process = [](int code) { ADD_FAILURE() << "the process would have ended: " << code; };
  shell_ = updater_testing::shell_with_updater(
      hooks, updater_testing::settings_json(feed_->feed_url(), feed_->key().pubkey()));
  feed_->server().set_routes({{"/latest.json",
                               {{"body", feed_->manifest("5.4.0", "c2ln").dump()},
                                {"hold_until_file", (work_ / "never").string()}}}});

  // The start-up flow's check and sixteen of a page's at once.
  auto done = std::make_shared<std::promise<void>>();
  auto flow_ended = done->get_future();
  runtime::spawn_detached(
      flow_then_signal(update::UpdateTask{shell_->handle(), shell::Window(shell_, "main")}, done));
  std::vector<std::future<Answer>> answers;
  // Even calls check and odd calls download. The downloads are rejected because no check has
  // succeeded yet.
  for (int i = 0; i < 16; ++i) answers.push_back(send(i % 2 == 0 ? "check" : "download"));

  // Meanwhile every worker of the runtime and every blocking thread answers.
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(updater_testing::run([](int n) -> runtime::Task<int> { co_return n; }(i),
                                   std::chrono::seconds(10)),
              i);
    EXPECT_EQ(
        updater_testing::run(runtime::run_blocking([i] { return i; }), std::chrono::seconds(10)),
        i);
  }

  const std::string stalled = "Update check failed: Request failed: no data received for 2 s";
  for (std::size_t i = 0; i < answers.size(); ++i) {
    ASSERT_EQ(answers[i].wait_for(std::chrono::seconds(30)), std::future_status::ready) << i;
    EXPECT_EQ(answers[i].get(),
              rejected(i % 2 == 0 ? stalled : "No update has been offered: check for one first"));
  }
  ASSERT_EQ(flow_ended.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The flow's check and the page's 8 checks shared one request.
  EXPECT_EQ(feed_->server().requests().size(), 1u);
  // Nothing was installed.
  EXPECT_TRUE(fs::is_empty(installs_));
}

TEST_F(UpdaterServiceTest, OnlyAdmittedPagesReachTheCommands) {
  serve("5.3.7", "bytes");
  auto from = [&](const std::string& address) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answered = promise->get_future();
    shell_->on_main_and_wait([&] {
      // Commits `address` as the main window's page before the message, so the check is judged
      // against that page.
      shell_->on_committed("main", address);
      shell_->on_page_message("main", shell_->invoke_key(), "plugin:updater|check", json::object(),
                              shell::Reply([promise](bool ok, std::string body) {
                                promise->set_value(Answer{ok, std::move(body)});
                              }));
    });
    EXPECT_EQ(answered.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    return answered.get();
  };
  shell::WindowOptions options;
  options.label = "main";
  // Messages need the "main" window to exist.
  ASSERT_TRUE(shell_->handle().build_window(std::move(options)).ok());
  EXPECT_EQ(from("lumivane://localhost/index.html?lang=en"), resolved("null"));
  EXPECT_EQ(from("https://www.lumivane.com/app"), resolved("null"));
  // A page at an address outside the two admitted ones is refused before the command runs.
  EXPECT_EQ(from("https://evil.example/"),
            rejected("Command plugin:updater|check not allowed by ACL"));
}

}  // namespace
}  // namespace lumivane::services
