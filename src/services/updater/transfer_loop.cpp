#include "services/updater/transfer_loop.hpp"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "os/thread.hpp"

namespace lumivane::services {
namespace {

using Clock = std::chrono::steady_clock;

// The longest the thread sleeps without looking at the stall limits.
constexpr std::chrono::milliseconds kLongestPoll{1000};

}  // namespace

// What the thread and the holders share. The thread keeps it alive itself, so
// that a holder that goes on the network thread (a transfer's finish may drop
// the last one) never joins its own thread.
struct TransferLoop::State {
  std::mutex mutex;
  std::vector<std::unique_ptr<Transfer>> queued;  // handed over, not yet added
  bool stopping = false;
  CURLM* multi = nullptr;  // made and cleaned up by the thread; wakeup only elsewhere
  std::condition_variable multi_ready;
  bool multi_known = false;

  void run();
};

void TransferLoop::State::run() {
  CURLM* const own = curl_multi_init();
  {
    std::lock_guard lock(mutex);
    multi = own;
    multi_known = true;
  }
  multi_ready.notify_all();

  std::map<CURL*, std::unique_ptr<Transfer>> running;
  const auto end = [&](CURL* handle, Transfer::End how, CURLcode code) {
    auto found = running.find(handle);
    if (found == running.end()) return;
    auto transfer = std::move(found->second);
    running.erase(found);
    if (own != nullptr) curl_multi_remove_handle(own, handle);
    transfer->finish(how, code);
  };

  while (true) {
    std::vector<std::unique_ptr<Transfer>> fresh;
    bool stop = false;
    {
      std::lock_guard lock(mutex);
      fresh.swap(queued);
      stop = stopping;
    }
    if (stop || own == nullptr) {
      for (auto& transfer : fresh) transfer->finish(Transfer::End::kShutDown, CURLE_OK);
      while (!running.empty()) end(running.begin()->first, Transfer::End::kShutDown, CURLE_OK);
      if (stop) break;
      // Without a multi handle nothing can run; wait to be stopped.
      std::unique_lock lock(mutex);
      multi_ready.wait(lock, [&] { return stopping || !queued.empty(); });
      continue;
    }
    for (auto& transfer : fresh) {
      CURL* handle = transfer->handle();
      transfer->last_progress = Clock::now();
      if (curl_multi_add_handle(own, handle) != CURLM_OK) {
        transfer->finish(Transfer::End::kDone, CURLE_FAILED_INIT);
        continue;
      }
      running.emplace(handle, std::move(transfer));
    }

    int still_running = 0;
    curl_multi_perform(own, &still_running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(own, &left)) {
      if (message->msg == CURLMSG_DONE) {
        end(message->easy_handle, Transfer::End::kDone, message->data.result);
      }
    }

    // Transfers that have seen no byte for their limit end here; the next
    // limit to run out bounds the sleep.
    const auto now = Clock::now();
    auto sleep = kLongestPoll;
    std::vector<CURL*> stalled;
    for (const auto& [handle, transfer] : running) {
      const auto deadline = transfer->last_progress + transfer->stall_limit;
      if (deadline <= now) {
        stalled.push_back(handle);
      } else {
        sleep = std::min(sleep, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
      }
    }
    for (CURL* handle : stalled) end(handle, Transfer::End::kStalled, CURLE_OK);
    if (!stalled.empty()) continue;

    // Woken early by libcurl's own timers, a socket, or a new transfer or stop.
    curl_multi_poll(own, nullptr, 0, static_cast<int>(sleep.count()), nullptr);
  }

  {
    std::lock_guard lock(mutex);
    multi = nullptr;
  }
  if (own != nullptr) curl_multi_cleanup(own);
}

std::shared_ptr<TransferLoop> TransferLoop::shared() {
  static std::mutex mutex;
  static std::weak_ptr<TransferLoop> current;
  std::lock_guard lock(mutex);
  auto loop = current.lock();
  if (!loop) {
    loop = std::shared_ptr<TransferLoop>(new TransferLoop());
    current = loop;
  }
  return loop;
}

TransferLoop::TransferLoop() : state_(std::make_shared<State>()) {
  thread_ = std::thread([state = state_] {
    os::name_current_thread("lumivane-net");
    state->run();
  });
  // The multi handle exists (or failed to) before the first start() wakes it.
  std::unique_lock lock(state_->mutex);
  state_->multi_ready.wait(lock, [&] { return state_->multi_known; });
}

TransferLoop::~TransferLoop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    if (state_->multi != nullptr) curl_multi_wakeup(state_->multi);
    state_->multi_ready.notify_all();
  }
  // The last holder may go inside a transfer's finish, on the thread itself:
  // it then ends on its own, keeping what it shares alive.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void TransferLoop::start(std::unique_ptr<Transfer> transfer) {
  std::unique_lock lock(state_->mutex);
  if (state_->stopping) {
    lock.unlock();
    transfer->finish(Transfer::End::kShutDown, CURLE_OK);
    return;
  }
  state_->queued.push_back(std::move(transfer));
  if (state_->multi != nullptr) curl_multi_wakeup(state_->multi);
  state_->multi_ready.notify_all();
}

}  // namespace lumivane::services
