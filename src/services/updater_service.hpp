#pragma once
// The self-updater as a registered service. Its state is the "updater" plugin
// settings, parsed once when the application is built; from them, the running
// version, the process's arguments and the window shell's clean-up before exit
// it builds one updater, which the update flow and the pages' commands share,
// so that calls made at once share a check under way and take turns for the
// one download kept in memory (updater.hpp). It answers the pages' commands
// "plugin:updater|check", "download", "install" and "download_and_install" on
// the runtime, never on the main thread, and awaits the updater without
// holding a worker:
//
//   check                 null, or {"version", "currentVersion", "date", "body"}
//                         of the offered release, which the service remembers
//   download              null once the remembered release is downloaded and
//                         its signature verified; the bytes are kept in memory
//   install               starts the kept download's installer; the process ends
//   download_and_install  both at once; the process ends
//
// Arguments are ignored. A failure rejects the call with the updater's text.

#include <memory>
#include <mutex>
#include <optional>

#include "runtime/runtime.hpp"
#include "services/updater/updater.hpp"
#include "services/updater/updater_settings.hpp"
#include "shell/page_call.hpp"
#include "shell/service.hpp"

namespace lumivane::shell {
class Shell;
}

namespace lumivane::services {

class UpdaterService final : public shell::Service {
 public:
  // The feed's certificate checked against the system's store and its host
  // found by DNS, unless the build names a test CA file and host entry.
  UpdaterService();
  // Tests: a local feed's CA and host entry, a temporary folder, an exit that
  // returns.
  explicit UpdaterService(UpdaterHooks hooks);

  std::string_view name() const override { return "updater"; }
  // Fails with the settings' fault when they are not valid updater settings.
  Result<void> initialize(const shell::AppHandle& app, const nlohmann::json& settings) override;
  void handle_command(std::string_view command, shell::PageCall call) override;

  // The parsed settings; none before initialize() has succeeded.
  const std::optional<UpdaterSettings>& settings() const { return settings_; }

  // The service's updater, built from the settings, the running version of
  // the package information and this process's arguments at the first call;
  // it runs the window shell's clean-up before starting an installer. Fails
  // before initialize() has succeeded and when the public key is not a
  // minisign public key.
  Result<std::shared_ptr<Updater>> build_updater();

 private:
  enum class Command { kCheck, kDownload, kInstall, kDownloadAndInstall };

  // Runs one page command to its answer on the runtime.
  static runtime::Task<void> answer(UpdaterService& service, Command command, shell::PageCall call);
  runtime::Task<void> check(const shell::Reply& reply);
  runtime::Task<void> download(const shell::Reply& reply, bool then_install);
  runtime::Task<void> install(const shell::Reply& reply);
  // The release of the last check, or an error saying there is none.
  Result<Update> offered_update() const;

  shell::Shell* shell_ = nullptr;
  std::optional<UpdaterSettings> settings_;
  UpdaterHooks hooks_;

  mutable std::mutex mutex_;
  std::shared_ptr<Updater> updater_;
  std::optional<Update> offered_;  // the release of the last check
};

}  // namespace lumivane::services
