// The self-updater's install: the verified download written to a private file
// and started detached, then the process ends (through a test's exit hook).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/updater_fixture.hpp"
#include "flow/updater_service_fixture.hpp"
#include "services/updater/updater.hpp"

namespace lumivane::services {
namespace {

namespace fs = std::filesystem;
using updater_testing::read_record;
using updater_testing::TempDir;
using updater_testing::UpdateFeed;

// An installer that writes its path, its session id and its arguments, one a
// line, into the FIFO `record`.
std::string session_recording_installer(const fs::path& record) {
  // The shell takes the session id from field 6 of /proc/$$/stat and writes $0, that id and each
  // argument to the FIFO; opening the FIFO for writing blocks until the test reads it through
  // read_record.
  return "#!/bin/sh\n"
         "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
         "{ printf '%s\\n' \"$0\" \"$sid\"; printf '%s\\n' \"$@\"; } > '" +
         record.string() + "'\n";
}

// True when the folder holds no entry.
bool empty_dir(const fs::path& dir) {
  return fs::is_empty(dir);
}

class UpdaterInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { feed_ = std::make_unique<UpdateFeed>(); }
  static void TearDownTestSuite() { feed_.reset(); }

  // Each test gets a new TempDir, so mkfifo with mode 0600 must succeed; installs_ becomes the
  // updater's temp_dir so the test can see what install writes.
  void SetUp() override {
    fifo_ = work_ / "record";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    installs_ = work_ / "installs";
    fs::create_directory(installs_);
  }

  // exit_process only records "exit <code>", so the test process goes on; the before-exit callback
  // records "before exit". The second argument has a space to check that it reaches the installer
  // as one argument.
  std::unique_ptr<Updater> make_updater(InstallMode mode = InstallMode::kPassive) {
    UpdaterHooks hooks = feed_->hooks();
    hooks.temp_dir = installs_;
    hooks.exit_process = [this](int code) { events_.push_back("exit " + std::to_string(code)); };
    auto updater = Updater::create(
        feed_->settings(mode), *parse_semver("5.3.7"), {"--flag", "value with space"},
        [this] { events_.push_back("before exit"); }, hooks);
    EXPECT_TRUE(updater.ok()) << updater.error().text;
    return updater.ok() ? std::move(updater.value()) : nullptr;
  }

  // Serves `bytes` as the release and returns its update record.
  Update release(const std::string& bytes, const updater_testing::MinisignKey* signer = nullptr) {
    // Each call rewrites installer.bin and signs it, with signer when given, otherwise with the
    // feed's own key.
    auto [file, signature] = feed_->publish("installer.bin", bytes, signer);
    feed_->server().set_routes({{"/app.bin", {{"body_file", file.string()}}}});
    return feed_->release(signature);
  }

  DownloadChunkCallback on_chunk() {
    return [](std::size_t, std::optional<std::uint64_t>) {};
  }
  // Records "finish" so its order against the exit events can be checked.
  DownloadFinishCallback on_finish() {
    return [this] { events_.push_back("finish"); };
  }

  static inline std::unique_ptr<UpdateFeed> feed_;
  TempDir work_;
  fs::path fifo_;
  fs::path installs_;
  std::vector<std::string> events_;
};

TEST_F(UpdaterInstall, StartsTheVerifiedInstallerInPassiveModeAndEnds) {
  const std::string installer = session_recording_installer(fifo_);
  const Update update = release(installer);
  auto result =
      updater_testing::run(make_updater()->download_and_install(update, on_chunk(), on_finish()));
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(events_, (std::vector<std::string>{"finish", "before exit", "exit 0"}));

  const auto record = read_record(fifo_);
  ASSERT_TRUE(record.has_value()) << "the installer did not run";
  // Five lines: the installer's path, its session id, the mode, then the two arguments.
  ASSERT_EQ(record->size(), 5u);
  const fs::path path = (*record)[0];
  // A session id different from the test's own shows the installer was started in a new session.
  EXPECT_NE((*record)[1], std::to_string(getsid(0))) << "not in a session of its own";
  EXPECT_EQ((*record)[2], "passive");
  EXPECT_EQ((*record)[3], "--flag");
  EXPECT_EQ((*record)[4], "value with space");

  // A fresh owner-only file in a new private folder.
  EXPECT_EQ(path.parent_path().parent_path(), installs_);
  // The installer sits in a new folder under installs_ whose name starts with "lumivane-update-".
  EXPECT_EQ(path.parent_path().filename().string().rfind("lumivane-update-", 0), 0u);
  struct stat file_status {};
  ASSERT_EQ(lstat(path.c_str(), &file_status), 0);
  EXPECT_TRUE(S_ISREG(file_status.st_mode));
  // The 07777 mask keeps the permission, setuid, setgid and sticky bits, so exactly 0700 means
  // owner-only with no special bit.
  EXPECT_EQ(file_status.st_mode & 07777, 0700u);
  struct stat dir_status {};
  ASSERT_EQ(stat(path.parent_path().c_str(), &dir_status), 0);
  EXPECT_EQ(dir_status.st_mode & 07777, 0700u);
  EXPECT_EQ(updater_testing::read_file(path), installer);
}

TEST_F(UpdaterInstall, DownloadThenInstallUsesTheConfiguredMode) {
  const Update update = release(session_recording_installer(fifo_));
  auto updater = make_updater(InstallMode::kQuiet);
  ASSERT_TRUE(updater_testing::run(updater->download(update, on_chunk(), on_finish())).ok());
  // download alone writes nothing into installs_; only install writes the file.
  EXPECT_TRUE(empty_dir(installs_)) << "written before install";
  EXPECT_EQ(events_, (std::vector<std::string>{"finish"}));

  ASSERT_TRUE(updater_testing::run(updater->install(update)).ok());
  EXPECT_EQ(events_, (std::vector<std::string>{"finish", "before exit", "exit 0"}));
  const auto record = read_record(fifo_);
  ASSERT_TRUE(record.has_value());
  ASSERT_EQ(record->size(), 5u);
  EXPECT_EQ((*record)[2], "quiet");
}

TEST_F(UpdaterInstall, WronglySignedWritesAndStartsNothing) {
  auto other_key = updater_testing::MinisignKey::make(work_.path(), "other");
  // The installer is signed with a key other than the feed's, so the configured public key must
  // refuse it.
  const Update update = release(session_recording_installer(fifo_), &other_key);
  auto result =
      updater_testing::run(make_updater()->download_and_install(update, on_chunk(), on_finish()));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text,
            "Signature verification failed: The signature was made with another key");
  EXPECT_EQ(events_, (std::vector<std::string>{"finish"}));
  EXPECT_TRUE(empty_dir(installs_));
}

TEST_F(UpdaterInstall, AnInstallerThatCannotStartIsRemoved) {
  const Update update = release("signed, but no program\n");
  auto result =
      updater_testing::run(make_updater()->download_and_install(update, on_chunk(), on_finish()));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text.rfind("Could not start the installer: ", 0), 0u)
      << result.error().text;
  // os error 8 is ENOEXEC on Linux: the file is not a format the system can run.
  EXPECT_NE(result.error().text.find("(os error 8)"), std::string::npos) << result.error().text;
  // The shell's clean-up has run by then; the process does not end.
  EXPECT_EQ(events_, (std::vector<std::string>{"finish", "before exit"}));
  EXPECT_TRUE(empty_dir(installs_));
}

TEST_F(UpdaterInstall, InstallWithoutDownloadIsAnError) {
  const Update update = release(session_recording_installer(fifo_));
  // install without a prior download on the same updater must fail before writing or starting
  // anything.
  auto result = updater_testing::run(make_updater()->install(update));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "The update has not been downloaded");
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(empty_dir(installs_));
}

}  // namespace
}  // namespace lumivane::services
