#pragma once
// The self-updater's network thread: one thread drives every transfer of the
// process with libcurl's multi interface, so that no thread is held per
// request, a transfer that stalls holds no other, and neither the runtime's
// workers nor the blocking threads ever wait on the network.
//
// A transfer is handed over with start() and owned by the loop until it ends;
// its callbacks (libcurl's, then finish()) run on the network thread. A
// transfer that receives no byte for its stall limit (connect and TLS
// handshake included) is ended as stalled. The loop lives while some holder
// keeps it; when the last one goes, every transfer still running is finished
// as shut down and the thread is joined.

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <thread>

namespace lumivane::services {

class TransferLoop {
 public:
  // One transfer, as the loop sees it.
  class Transfer {
   public:
    enum class End { kDone, kStalled, kShutDown };

    virtual ~Transfer() = default;
    // The prepared easy handle; the transfer owns it.
    virtual CURL* handle() = 0;
    // Once, on the network thread, after libcurl is done with the handle:
    // `code` is libcurl's result when `end` is kDone.
    virtual void finish(End end, CURLcode code) = 0;

    // What the loop tracks: when the last byte (or the start) was seen.
    std::chrono::steady_clock::time_point last_progress{};
    std::chrono::milliseconds stall_limit{30000};
  };

  // The process's loop, started when none is held.
  static std::shared_ptr<TransferLoop> shared();

  ~TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  // Hands `transfer` to the network thread and returns at once. A loop that
  // is ending finishes it as kShutDown at once.
  void start(std::unique_ptr<Transfer> transfer);

  // Called by a transfer's libcurl callbacks when bytes arrive.
  static void progressed(Transfer& transfer) {
    transfer.last_progress = std::chrono::steady_clock::now();
  }

 private:
  struct State;
  TransferLoop();
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace lumivane::services
