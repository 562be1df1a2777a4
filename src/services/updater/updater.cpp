#include "services/updater/updater.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "os/end_process.hpp"
#include "os/temp_dir.hpp"
#include "services/updater/download_buffer.hpp"
#include "services/updater/install_step.hpp"
#include "services/updater/minisign.hpp"
#include "services/updater/release_manifest.hpp"

namespace lumivane::services {
namespace {

constexpr std::size_t kMaxManifestBytes = 4 * 1024 * 1024;
// Memory set aside up front from the announced size, at most this much.
constexpr std::uint64_t kMaxReserve = 256 * 1024 * 1024;

}  // namespace

Result<std::unique_ptr<Updater>> Updater::create(UpdaterSettings settings, Semver running_version,
                                                 std::vector<std::string> arguments,
                                                 std::function<void()> before_exit,
                                                 UpdaterHooks hooks) {
  if (auto key = decode_minisign_public_key(settings.pubkey); !key) {
    return make_error("Invalid updater public key: " + key.error().text);
  }
  if (!hooks.exit_process) hooks.exit_process = os::end_process;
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
      http_(HttpClientOptions{"Lumivane/" + to_string(running_version_), hooks_.ca_file,
                              hooks_.resolve, hooks_.unix_socket}) {}

Result<std::optional<Update>> Updater::check() const {
  auto response = http_.get(settings_.endpoint, "application/json", kMaxManifestBytes);
  if (!response) return make_error("Update check failed: " + response.error().text);
  if (response->status < 200 || response->status > 299) {
    return make_error("Update check failed with status: " + std::to_string(response->status));
  }
  auto manifest = parse_release_manifest(response->body);
  if (!manifest) return manifest.take_error();
  auto platform = find_platform(*manifest, kThisPlatform);
  if (!platform) return platform.take_error();

  const auto order = compare_precedence(manifest->version, running_version_);
  const bool offered = settings_.allow_downgrades ? order != 0 : order > 0;
  if (!offered) return std::optional<Update>();
  return std::optional<Update>(Update{
      .version = to_string(manifest->version),
      .current_version = to_string(running_version_),
      .notes = std::move(manifest->notes),
      .pub_date = std::move(manifest->pub_date),
      .target = std::string(kThisPlatform),
      .url = std::move(platform->url),
      .signature = std::move(platform->signature),
  });
}

Result<std::vector<std::uint8_t>> Updater::fetch_verified(
    const Update& update, const DownloadChunkCallback& on_chunk,
    const DownloadFinishCallback& on_finish) const {
  // The signature is known before the download: an "ED" one signs the hash of
  // the bytes, which is then computed chunk by chunk as they arrive, so the
  // check after the last chunk does not read the whole download again. A
  // signature that cannot be read fails after the download, as any other.
  auto key = decode_minisign_public_key(settings_.pubkey);
  auto signature = decode_minisign_signature(update.signature);
  std::optional<MinisignPrehash> prehash;
  if (key && signature && signature->prehashed) {
    auto started = MinisignPrehash::start();
    if (!started) return make_error("Signature verification failed: " + started.error().text);
    prehash.emplace(std::move(*started));
  }

  DownloadBuffer buffer(std::move(prehash));
  bool first_chunk = true;
  const ChunkSink sink = [&](std::span<const std::uint8_t> chunk,
                             std::optional<std::uint64_t> total) {
    if (first_chunk) {
      first_chunk = false;
      if (total) buffer.reserve(static_cast<std::size_t>(std::min(*total, kMaxReserve)));
    }
    buffer.append(chunk);
    if (on_chunk) on_chunk(chunk.size(), total);
  };

  const auto stream = [&]() -> Result<long> {
    try {
      return http_.get_streaming(update.url, "application/octet-stream", sink);
    } catch (const std::bad_alloc&) {
      return make_error("out of memory");
    }
  };
  auto status = stream();
  if (!status) return make_error("Download failed: " + status.error().text);
  if (*status < 200 || *status > 299) {
    return make_error(std::string(kDownloadStatusError) + std::to_string(*status));
  }
  if (on_finish) on_finish();

  const auto hashed = buffer.finish_prehash();
  auto verified = hashed ? verify_minisign_prehashed(*hashed, *key, *signature)
                         : verify_minisign(buffer.bytes(), settings_.pubkey, update.signature);
  if (!verified) return make_error("Signature verification failed: " + verified.error().text);
  return std::move(buffer.bytes());
}

Result<void> Updater::install_bytes(std::string_view url, const std::vector<std::uint8_t>& bytes) {
  const InstallerLaunch launch{
      .parent = hooks_.temp_dir ? *hooks_.temp_dir : os::temp_dir(),
      .download_url = url,
      .bytes = bytes,
      .mode = settings_.install_mode,
      .program_arguments = arguments_,
      .before_start = before_exit_,
  };
  if (auto started = start_installer(launch); !started) return started;
  hooks_.exit_process(0);
  return success();
}

Result<void> Updater::download_and_install(const Update& update,
                                           const DownloadChunkCallback& on_chunk,
                                           const DownloadFinishCallback& on_finish) {
  auto bytes = fetch_verified(update, on_chunk, on_finish);
  if (!bytes) return bytes.take_error();
  return install_bytes(update.url, *bytes);
}

Result<void> Updater::download(const Update& update, const DownloadChunkCallback& on_chunk,
                               const DownloadFinishCallback& on_finish) {
  auto bytes = fetch_verified(update, on_chunk, on_finish);
  if (!bytes) return bytes.take_error();
  std::lock_guard lock(downloaded_lock_);
  downloaded_ = Downloaded{update.url, update.signature, std::move(bytes.value())};
  return success();
}

Result<void> Updater::install(const Update& update) {
  std::optional<Downloaded> downloaded;
  {
    std::lock_guard lock(downloaded_lock_);
    if (downloaded_ && downloaded_->url == update.url &&
        downloaded_->signature == update.signature) {
      downloaded.swap(downloaded_);
    }
  }
  if (!downloaded) return make_error("The update has not been downloaded");
  return install_bytes(downloaded->url, downloaded->bytes);
}

}  // namespace lumivane::services
