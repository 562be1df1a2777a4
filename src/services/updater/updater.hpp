#pragma once
// The self-updater: asks the release feed whether a newer version exists,
// downloads it, checks its minisign signature against the configured key and
// starts it as the installer, after which the process ends.
//
// The install step is the platform's (install_step.hpp): a fresh private file
// in a new temporary directory, started in the configured mode with the
// program's arguments passed on. Nothing is written or started unless the
// signature holds.
//
// Every call is awaited without holding a thread; requests run on the network
// thread (http_client.hpp) and end after the stall limit without a byte. Calls
// made at once share what they can: a check asked for while one is under way
// gets that check's answer; downloads and installs take turns for the one
// download kept in memory, so a download that finds the same release already
// downloaded and verified answers from the kept bytes without a request, and
// one of another release drops the kept bytes before it starts. A download is
// at most kMaxDownloadBytes; the bytes are taken as they arrive.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "base/semver.hpp"
#include "runtime/runtime.hpp"
#include "runtime/single_flight.hpp"
#include "runtime/slots.hpp"
#include "services/updater/http_client.hpp"
#include "services/updater/updater_settings.hpp"

namespace lumivane::services {

// An offered release for this platform.
struct Update {
  std::string version;          // the release's version
  std::string current_version;  // the running version
  std::string notes;
  std::string pub_date;
  std::string target;  // the manifest's platform key, e.g. "linux-x86_64"
  std::string url;
  std::string signature;  // base64 of the .minisig file text
};

// Per received chunk: its length and the total size when the server said it.
// Runs on the network thread.
using DownloadChunkCallback =
    std::function<void(std::size_t length, std::optional<std::uint64_t> total)>;
// Once, after the last chunk, before the signature check.
using DownloadFinishCallback = std::function<void()>;

// What tests replace; production leaves every member at its default.
struct UpdaterHooks {
  std::optional<std::filesystem::path> ca_file;      // trust only this CA
  std::vector<std::string> resolve;                  // "host:port:address"
  std::optional<std::filesystem::path> unix_socket;  // every host behind this socket
  std::optional<std::filesystem::path> temp_dir;     // default: the system's
  // A request that receives nothing this long fails; default: the build's.
  std::optional<std::chrono::seconds> stall_limit;
  // Ends the process after the installer started; default: flush the standard
  // streams and end at once with the code (the shell's clean-up has already run).
  std::function<void(int code)> exit_process;
};

inline constexpr std::string_view kDownloadStatusError = "Download request failed with status: ";

// The largest download kept, 256 MiB, and the error past it (after
// "Download failed: ").
inline constexpr std::uint64_t kMaxDownloadBytes = 256 * 1024 * 1024;
inline constexpr std::string_view kDownloadTooLargeError = "the download is larger than 256 MiB";

class Updater {
 public:
  // `arguments` are the program's command-line arguments without its own path;
  // they are passed on to the installer for the program it starts again.
  // `before_exit` runs right before the installer is started.
  // Fails when the settings' public key is not a minisign public key.
  static Result<std::unique_ptr<Updater>> create(UpdaterSettings settings, Semver running_version,
                                                 std::vector<std::string> arguments,
                                                 std::function<void()> before_exit,
                                                 UpdaterHooks hooks = {});

  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // One GET of the feed, shared with a check already under way. An update
  // only when the release's version is greater than the running one (or
  // merely different, with "allowDowngrades").
  runtime::Task<Result<std::optional<Update>>> check();

  // Downloads and verifies the release, starts its installer and ends the
  // process; returns only on failure (or when a test's exit hook returns).
  // The arguments must outlive the awaited call.
  runtime::Task<Result<void>> download_and_install(const Update& update,
                                                   const DownloadChunkCallback& on_chunk,
                                                   const DownloadFinishCallback& on_finish);

  // The two halves: download() verifies the bytes and keeps them for a later
  // install() of the same update. A download answered from bytes already kept
  // reports them as one chunk, then its finish.
  runtime::Task<Result<void>> download(const Update& update, const DownloadChunkCallback& on_chunk,
                                       const DownloadFinishCallback& on_finish);
  runtime::Task<Result<void>> install(const Update& update);

 private:
  using DownloadTurn = std::shared_ptr<const runtime::Slots::Slot>;

  Updater(UpdaterSettings settings, Semver running_version, std::vector<std::string> arguments,
          std::function<void()> before_exit, UpdaterHooks hooks);

  runtime::Task<Result<std::optional<Update>>> check_feed() const;
  // With the download turn held: leaves the release's verified bytes kept,
  // from the kept ones or from a new download.
  runtime::Task<Result<void>> obtain(const DownloadTurn& turn, const Update& update,
                                     const DownloadChunkCallback& on_chunk,
                                     const DownloadFinishCallback& on_finish);
  runtime::Task<Result<std::vector<std::uint8_t>>> fetch_verified(
      const Update& update, const DownloadChunkCallback& on_chunk,
      const DownloadFinishCallback& on_finish) const;
  // With the download turn held: installs the kept bytes of `update`.
  Result<void> install_kept(const DownloadTurn& turn, const Update& update);
  Result<void> install_bytes(std::string_view url, const std::vector<std::uint8_t>& bytes);

  UpdaterSettings settings_;
  Semver running_version_;
  std::vector<std::string> arguments_;
  std::function<void()> before_exit_;
  UpdaterHooks hooks_;
  HttpClient http_;

  struct Downloaded {
    std::string url;
    std::string signature;
    std::vector<std::uint8_t> bytes;
  };
  runtime::SingleFlight<Result<std::optional<Update>>> check_in_flight_;
  // One download in memory: the one under way, or the kept one. Turns are
  // taken in the order asked.
  std::shared_ptr<runtime::Slots> download_turns_ = runtime::Slots::create(1);
  std::mutex downloaded_lock_;
  std::optional<Downloaded> downloaded_;
};

}  // namespace lumivane::services
