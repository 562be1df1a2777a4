/*
 * Registers the updater as the "updater" service. initialize parses the settings and records the
 * shell; build_updater creates one shared Updater under the mutex on first use; handle_command
 * turns each page command into a detached coroutine that answers the call. check stores the
 * offered release in offered_, which download and install read through offered_update, so a
 * successful check must come first. The mutex guards updater_ and offered_; settings_ and shell_
 * are written only by initialize.
 */
#include "services/updater_service.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "deployment.hpp"
#include "os/process_arguments.hpp"
#include "os/temp_dir.hpp"
#include "shell/not_offered.hpp"
#include "shell/shell.hpp"

namespace lumivane::services {
namespace {

// What a build names for its tests; nothing in a release build.
UpdaterHooks deployment_hooks() {
  UpdaterHooks hooks;
  // The CA file is taken as the path it names, while the socket name is placed inside the
  // temporary folder.
  if (const std::string_view ca_file = deployment::kUpdaterCaFile; !ca_file.empty()) {
    hooks.ca_file = std::filesystem::path(ca_file);
  }
  if (const std::string_view socket = deployment::kUpdaterSocket; !socket.empty()) {
    hooks.unix_socket = os::temp_dir() / socket;
  }
  return hooks;
}

std::string offered_json(const Update& update) {
  // The keys match the page's check answer; dump gives the compact text that resolves the call.
  return nlohmann::json{{"version", update.version},
                        {"currentVersion", update.current_version},
                        {"date", update.pub_date},
                        {"body", update.notes}}
      .dump();
}

}  // namespace

UpdaterService::UpdaterService() : UpdaterService(deployment_hooks()) {}

UpdaterService::UpdaterService(UpdaterHooks hooks) : hooks_(std::move(hooks)) {}

Result<void> UpdaterService::initialize(const shell::AppHandle& app,
                                        const nlohmann::json& settings) {
  auto parsed = parse_updater_settings(settings);
  if (!parsed) return parsed.take_error();
  // Settings are replaced only after a successful parse; a failed parse leaves any earlier ones in
  // place.
  settings_ = std::move(parsed.value());
  shell_ = app.shell().get();
  return success();
}

Result<std::shared_ptr<Updater>> UpdaterService::build_updater() {
  std::lock_guard lock(mutex_);
  if (!settings_ || shell_ == nullptr) return make_error("The updater is not initialized");
  // Once built, the same updater is returned on every later call, even if initialize runs again;
  // the lock lets only the first call build it.
  if (updater_) return updater_;
  // The service lives inside the shell, and its updater is used by tasks that
  // hold the shell: the plain pointer stays valid.
  shell::Shell* shell = shell_;
  // The clean-up callback captures the shell pointer, not the service.
  auto built = Updater::create(
      *settings_, shell->context().package.version, os::process_arguments(),
      [shell] { shell->cleanup_before_exit(); }, hooks_);
  if (!built) return built.take_error();
  updater_ = std::move(built.value());
  return updater_;
}

void UpdaterService::handle_command(std::string_view command, shell::PageCall call) {
  Command which;
  if (command == "check") {
    which = Command::kCheck;
  } else if (command == "download") {
    which = Command::kDownload;
  } else if (command == "install") {
    which = Command::kInstall;
  } else if (command == "download_and_install") {
    which = Command::kDownloadAndInstall;
  } else {
    // An unknown command is rejected here and no task is started.
    shell::reject_not_offered(call.reply, name(), command);
    return;
  }
  // handle_command returns at once; the task answers the call later on the runtime.
  runtime::spawn_detached(answer(*this, which, std::move(call)));
}

// `call` holds its window, and with it the shell that owns this service.
runtime::Task<void> UpdaterService::answer(UpdaterService& service, Command command,
                                           shell::PageCall call) {
  switch (command) {
    case Command::kCheck:
      co_await service.check(call.reply);
      break;
    case Command::kDownload:
      co_await service.download(call.reply, false);
      break;
    case Command::kInstall:
      co_await service.install(call.reply);
      break;
    case Command::kDownloadAndInstall:
      co_await service.download(call.reply, true);
      break;
  }
}

runtime::Task<void> UpdaterService::check(const shell::Reply& reply) {
  auto updater = build_updater();
  if (!updater) co_return reply.reject(updater.error().text);
  auto offered = co_await (*updater)->check();
  if (!offered) co_return reply.reject(offered.error().text);
  {
    std::lock_guard lock(mutex_);
    // The whole optional is stored, so a check that finds no update clears the remembered release
    // and a later download fails with "No update has been offered".
    offered_ = *offered;
  }
  // A check without an update resolves with the JSON text null.
  reply.resolve(offered->has_value() ? offered_json(**offered) : "null");
}

Result<Update> UpdaterService::offered_update() const {
  std::lock_guard lock(mutex_);
  if (!offered_) return make_error("No update has been offered: check for one first");
  // A copy is returned so the lock is released before the long download or install is awaited.
  return *offered_;
}

runtime::Task<void> UpdaterService::download(const shell::Reply& reply, bool then_install) {
  auto updater = build_updater();
  if (!updater) co_return reply.reject(updater.error().text);
  auto offered = offered_update();
  if (!offered) co_return reply.reject(offered.error().text);
  // Empty callbacks: the page gets no progress, only the final answer.
  const DownloadChunkCallback no_chunks;
  const DownloadFinishCallback no_finish;
  Result<void> done;
  if (then_install) {
    done = co_await (*updater)->download_and_install(*offered, no_chunks, no_finish);
  } else {
    done = co_await (*updater)->download(*offered, no_chunks, no_finish);
  }
  // An install that succeeds has ended the process; a test's exit returns.
  done ? reply.resolve("null") : reply.reject(done.error().text);
}

runtime::Task<void> UpdaterService::install(const shell::Reply& reply) {
  auto updater = build_updater();
  if (!updater) co_return reply.reject(updater.error().text);
  auto offered = offered_update();
  if (!offered) co_return reply.reject(offered.error().text);
  // The updater does the install; its error text is what rejects the page call.
  auto done = co_await (*updater)->install(*offered);
  done ? reply.resolve("null") : reply.reject(done.error().text);
}

}  // namespace lumivane::services
