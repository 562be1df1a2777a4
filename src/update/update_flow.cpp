#include "update/update_flow.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "services/updater_service.hpp"
#include "update/download_progress.hpp"
#include "update/update_scripts.hpp"

namespace lumivane::update {

void push_update_state(const shell::Window& window, std::string_view phase, std::uint8_t progress) {
  window.eval(update_state_script(phase, progress));
}

void push_update_progress(const shell::Window& webview, std::uint8_t progress) {
  webview.eval(update_progress_script(progress));
}

runtime::Task<void> run_update_flow(UpdateTask task) {
  push_update_state(task.main_window, kChecking, 0);

  // The service is always registered; its absence ends the process.
  auto& service = task.app.service<services::UpdaterService>("updater");
  auto updater = service.build_updater();
  if (!updater) {
    push_update_state(task.main_window, kReady, 100);
    co_return;
  }

  // Blocking network work, on this runtime worker.
  auto offered = (*updater)->check();
  if (!offered || !offered->has_value()) {
    push_update_state(task.main_window, kReady, 100);
    co_return;
  }

  push_update_state(task.main_window, kDownloading, 1);
  auto counter = std::make_shared<DownloadCounter>();
  const services::DownloadChunkCallback on_chunk = [webview = task.main_window, counter](
                                                       std::size_t length,
                                                       std::optional<std::uint64_t> total) {
    std::lock_guard lock(counter->lock);
    counter->count += length;
    push_update_progress(webview, download_progress(counter->count, total));
  };
  const services::DownloadFinishCallback on_finish = [window = task.main_window] {
    push_update_state(window, kInstalling, 100);
  };

  // On success the installer has started and the process has ended.
  auto installed = (*updater)->download_and_install(**offered, on_chunk, on_finish);
  if (!installed) {
    push_update_state(task.main_window, kReady, 100);
    co_return;
  }
  // Unreachable on a platform whose installer start ends the process; were the
  // operation ever to return success, the program restarts rather than carry
  // on as if nothing had been installed.
  task.app.restart();
}

}  // namespace lumivane::update
