#include "update/update_flow.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "services/updater_service.hpp"
#include "update/download_progress.hpp"
#include "update/update_scripts.hpp"

namespace lumivane::update {
namespace {

// The start page's update phases.
constexpr std::string_view kChecking = "checking";
constexpr std::string_view kDownloading = "downloading";
constexpr std::string_view kInstalling = "installing";
constexpr std::string_view kReady = "ready";

// The bytes received so far of one download, shared by the task and its chunk
// callback. The lock is held from adding a chunk until its progress script has
// been handed to the web view, so that counts and pushes stay paired.
struct DownloadCounter {
  std::mutex lock;
  std::uint64_t count = 0;
};

}  // namespace

void push_update_state(const shell::Window& window, std::string_view phase, std::uint8_t progress) {
  window.eval(update_state_script(phase, progress));
}

void push_update_progress(const shell::Window& window, std::uint8_t progress) {
  window.eval(update_progress_script(progress));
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

  auto offered = co_await (*updater)->check();
  if (!offered || !offered->has_value()) {
    push_update_state(task.main_window, kReady, 100);
    co_return;
  }

  push_update_state(task.main_window, kDownloading, 1);
  auto counter = std::make_shared<DownloadCounter>();
  const services::DownloadChunkCallback on_chunk =
      [window = task.main_window, counter](std::size_t length, std::optional<std::uint64_t> total) {
        std::lock_guard lock(counter->lock);
        counter->count += length;
        push_update_progress(window, download_progress(counter->count, total));
      };
  const services::DownloadFinishCallback on_finish = [window = task.main_window] {
    push_update_state(window, kInstalling, 100);
  };

  // On success the installer has started and the process has ended.
  auto installed = co_await (*updater)->download_and_install(**offered, on_chunk, on_finish);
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
