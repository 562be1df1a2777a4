/*
 * Carries out the update check, the download with its signature check, and the install. check()
 * routes callers through a single-flight into check_feed(), which fetches the manifest, picks this
 * build's platform entry and compares versions. download(), install() and download_and_install()
 * each first take the one download turn, so obtain() and install_kept() never interleave over
 * downloaded_, the single kept download guarded by downloaded_lock_. obtain() either reuses kept
 * bytes whose url and signature both match the update or calls fetch_verified(), and stores the
 * bytes only after their signature has verified; install_kept() moves them out and hands them to
 * the installer, after which the process ends.
 */
#include "services/updater/updater.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "deployment.hpp"
#include "os/temp_dir.hpp"
#include "services/updater/download_buffer.hpp"
#include "services/updater/install_step.hpp"
#include "services/updater/minisign.hpp"
#include "services/updater/release_manifest.hpp"

namespace lumivane::services {
namespace {

// The feed body's cap, 4 * 1024 * 1024 = 4194304 bytes, passed to the client as a BodyLimit whose
// text names that number.
constexpr std::size_t kMaxManifestBytes = 4 * 1024 * 1024;

// The bytes of one download, hashed as they arrive for an "ED" signature.
Result<std::unique_ptr<DownloadBuffer>> make_download_buffer(bool prehashed) {
  std::optional<MinisignPrehash> prehash;
  // With a prehash the buffer hashes each batch as it is appended; a prehash that cannot start is
  // returned as the error. Without one the buffer only collects the bytes.
  if (prehashed) {
    auto started = MinisignPrehash::start();
    if (!started) return started.take_error();
    prehash.emplace(std::move(*started));
  }
  return std::make_unique<DownloadBuffer>(std::move(prehash), DownloadBuffer::kHashBatch,
                                          kMaxDownloadBytes);
}

// The default exit hook: fflush(nullptr) flushes every open output stream, then std::_Exit ends
// the process without atexit handlers or static destructors.
void end_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace

Result<std::unique_ptr<Updater>> Updater::create(UpdaterSettings settings, Semver running_version,
                                                 std::vector<std::string> arguments,
                                                 std::function<void()> before_exit,
                                                 UpdaterHooks hooks) {
  // The key is decoded here only to refuse a bad one early; the result is dropped, and
  // fetch_verified() decodes settings_.pubkey again for each download.
  if (auto key = decode_minisign_public_key(settings.pubkey); !key) {
    return make_error("Invalid updater public key: " + key.error().text);
  }
  // An empty hook is replaced so install_bytes() can call exit_process without a check.
  if (!hooks.exit_process) hooks.exit_process = end_process;
  return std::unique_ptr<Updater>(new Updater(std::move(settings), std::move(running_version),
                                              std::move(arguments), std::move(before_exit),
                                              std::move(hooks)));
}

Updater::Updater(UpdaterSettings settings, Semver running_version,
                 std::vector<std::string> arguments, std::function<void()> before_exit,
                 UpdaterHooks hooks)
    : settings_(std::move(settings)),
      running_version_(std::move(running_version)),
      arguments_(std::move(arguments)),
      before_exit_(std::move(before_exit)),
      hooks_(std::move(hooks)),
      http_(HttpClientOptions{
          "Lumivane/" + to_string(running_version_), hooks_.ca_file, hooks_.resolve,
          hooks_.unix_socket,
          hooks_.stall_limit.value_or(std::chrono::seconds(deployment::kUpdaterStallSeconds))}) {}

runtime::Task<Result<std::optional<Update>>> Updater::check() {
  // Callers arriving while a check is under way await that same result; the second argument is the
  // error handed out when the check ends without one.
  return check_in_flight_.run([this] { return check_feed(); },
                              make_error("Update check failed: the check ended unanswered"));
}

runtime::Task<Result<std::optional<Update>>> Updater::check_feed() const {
  const std::string accept = "application/json";
  const BodyLimit limit{kMaxManifestBytes, "The response is larger than " +
                                               std::to_string(kMaxManifestBytes) + " bytes"};
  auto response = co_await http_.get(settings_.endpoint, accept, limit);
  if (!response) co_return make_error("Update check failed: " + response.error().text);
  // Any status outside 200 to 299 fails, e.g. a 404 gives "Update check failed with status: 404".
  if (response->status < 200 || response->status > 299) {
    co_return make_error("Update check failed with status: " + std::to_string(response->status));
  }
  auto manifest = parse_release_manifest(response->body);
  if (!manifest) co_return manifest.take_error();
  // A manifest without this build's platform key is an error, not "no update", however new its
  // version.
  auto platform = find_platform(*manifest, kThisPlatform);
  if (!platform) co_return platform.take_error();

  const auto order = compare_precedence(manifest->version, running_version_);
  // With 5.3.0 running, a 5.4.0 manifest gives order > 0 and is offered; 5.2.0 gives order < 0 and
  // is offered only with allow_downgrades; an equal precedence is never offered.
  const bool offered = settings_.allow_downgrades ? order != 0 : order > 0;
  if (!offered) co_return std::optional<Update>();
  // The version comes from the parsed Semver through to_string, not from version_text.
  co_return std::optional<Update>(Update{
      .version = to_string(manifest->version),
      .current_version = to_string(running_version_),
      .notes = std::move(manifest->notes),
      .pub_date = std::move(manifest->pub_date),
      .target = std::string(kThisPlatform),
      .url = std::move(platform->url),
      .signature = std::move(platform->signature),
  });
}

runtime::Task<Result<std::vector<std::uint8_t>>> Updater::fetch_verified(
    const Update& update, const DownloadChunkCallback& on_chunk,
    const DownloadFinishCallback& on_finish) const {
  // The signature is known before the download: an "ED" one signs the hash of
  // the bytes, which is then computed chunk by chunk as they arrive, so the
  // check after the last chunk does not read the whole download again. A
  // signature that cannot be read fails after the download, as any other.
  auto key = decode_minisign_public_key(settings_.pubkey);
  auto signature = decode_minisign_signature(update.signature);
  // The buffer hashes as it goes only when the key and the signature both decode and the signature
  // is a prehashed one; in every other case it keeps the bytes for verify_minisign().
  auto made = make_download_buffer(key && signature && signature->prehashed);
  if (!made) co_return make_error("Signature verification failed: " + made.error().text);
  // On the heap: the hash state's alignment is more than a task's frame has.
  DownloadBuffer& buffer = **made;

  // The chunks arrive on the network thread; the check after the last one
  // runs here again, on the awaiting task's executor.
  bool first_chunk = true;
  // The sink holds buffer and first_chunk by reference; both live in this frame, which stays alive
  // while get_streaming() is awaited.
  const ChunkSink sink = [&](std::span<const std::uint8_t> chunk,
                             std::optional<std::uint64_t> total) {
    // The reserve is done once, from the first chunk's announced total; without a total the buffer
    // simply grows.
    if (first_chunk) {
      first_chunk = false;
      // Never above the limit: the client refuses a larger announced size.
      if (total) buffer.reserve(static_cast<std::size_t>(std::min(*total, kMaxDownloadBytes)));
    }
    buffer.append(chunk);
    // Runs on the network thread with this chunk's own length.
    if (on_chunk) on_chunk(chunk.size(), total);
  };

  const std::string accept = "application/octet-stream";
  const BodyLimit limit{kMaxDownloadBytes, std::string(kDownloadTooLargeError)};
  auto status = co_await http_.get_streaming(update.url, accept, limit, sink);
  if (!status) co_return make_error("Download failed: " + status.error().text);
  // e.g. 404 gives "Download request failed with status: 404"; on_finish is not called on any
  // failed request.
  if (*status < 200 || *status > 299) {
    co_return make_error(std::string(kDownloadStatusError) + std::to_string(*status));
  }
  // on_finish runs before the signature check, so a caller sees the finish even when verification
  // then fails.
  if (on_finish) on_finish();

  // The prehashed branch reads *key and *signature; the buffer was given a prehash only when both
  // had decoded.
  const auto hashed = buffer.finish_prehash();
  auto verified = hashed ? verify_minisign_prehashed(*hashed, *key, *signature)
                         : verify_minisign(buffer.bytes(), settings_.pubkey, update.signature);
  if (!verified) {
    co_return make_error("Signature verification failed: " + verified.error().text);
  }
  // The bytes are moved out of the buffer, which the frame's unique_ptr then frees.
  co_return std::move(buffer.bytes());
}

Result<void> Updater::install_bytes(std::string_view url, const std::vector<std::uint8_t>& bytes) {
  // The temporary directory defaults to the system's unless a test hook names one.
  const InstallerLaunch launch{
      .parent = hooks_.temp_dir ? *hooks_.temp_dir : os::temp_dir(),
      .download_url = url,
      .bytes = bytes,
      .mode = settings_.install_mode,
      .program_arguments = arguments_,
      .before_start = before_exit_,
  };
  // A failed start returns its error and the process goes on.
  if (auto started = start_installer(launch); !started) return started;
  // The default hook never returns, so success() is reached only with a test hook that does.
  hooks_.exit_process(0);
  return success();
}

runtime::Task<Result<void>> Updater::obtain(const DownloadTurn& turn, const Update& update,
                                            const DownloadChunkCallback& on_chunk,
                                            const DownloadFinishCallback& on_finish) {
  (void)turn;
  std::size_t kept_size = 0;
  bool kept = false;
  {
    std::lock_guard lock(downloaded_lock_);
    // A kept download counts only when both url and signature equal the update's; anything else is
    // dropped at once, so two releases' bytes are never held together.
    if (downloaded_ && downloaded_->url == update.url &&
        downloaded_->signature == update.signature) {
      kept = true;
      kept_size = downloaded_->bytes.size();
    } else {
      // Another release's bytes go before this one's arrive.
      downloaded_.reset();
    }
  }
  if (kept) {
    // The kept bytes are reported as one chunk with total equal to their size, e.g.
    // on_chunk(10485760, 10485760) for 10 MiB, here on the calling task rather than the network
    // thread; a zero size skips the chunk but still finishes.
    if (kept_size > 0 && on_chunk) on_chunk(kept_size, kept_size);
    if (on_finish) on_finish();
    co_return success();
  }
  auto bytes = co_await fetch_verified(update, on_chunk, on_finish);
  if (!bytes) co_return bytes.take_error();
  // The lock is taken only after the await; a failed fetch leaves downloaded_ empty, as it was
  // reset above.
  std::lock_guard lock(downloaded_lock_);
  downloaded_ = Downloaded{update.url, update.signature, std::move(bytes.value())};
  co_return success();
}

Result<void> Updater::install_kept(const DownloadTurn& turn, const Update& update) {
  (void)turn;
  std::optional<Downloaded> downloaded;
  {
    std::lock_guard lock(downloaded_lock_);
    if (downloaded_ && downloaded_->url == update.url &&
        downloaded_->signature == update.signature) {
      // The swap leaves downloaded_ empty whether or not the install then succeeds, so a failed
      // install needs a new download.
      downloaded.swap(downloaded_);
    }
  }
  if (!downloaded) return make_error("The update has not been downloaded");
  return install_bytes(downloaded->url, downloaded->bytes);
}

runtime::Task<Result<void>> Updater::download_and_install(const Update& update,
                                                          const DownloadChunkCallback& on_chunk,
                                                          const DownloadFinishCallback& on_finish) {
  // The turn is held across both obtain() and install_kept(), so no other download or install runs
  // in between.
  const DownloadTurn turn = co_await download_turns_->take();
  auto obtained = co_await obtain(turn, update, on_chunk, on_finish);
  if (!obtained) co_return obtained;
  co_return install_kept(turn, update);
}

runtime::Task<Result<void>> Updater::download(const Update& update,
                                              const DownloadChunkCallback& on_chunk,
                                              const DownloadFinishCallback& on_finish) {
  const DownloadTurn turn = co_await download_turns_->take();
  co_return co_await obtain(turn, update, on_chunk, on_finish);
}

runtime::Task<Result<void>> Updater::install(const Update& update) {
  // Waits behind any download under way, so an install asked for during download() sees its bytes.
  const DownloadTurn turn = co_await download_turns_->take();
  co_return install_kept(turn, update);
}

}  // namespace lumivane::services
