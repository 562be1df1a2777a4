#pragma once
// Calls that block on a system service (a request to the print service may
// wait for its answer for seconds) run on a few threads of their own, never on
// a worker of the pool that serves page commands: however many of them wait,
// the runtime's tasks go on.

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <type_traits>
#include <utility>

#include "runtime/channel.hpp"
#include "runtime/runtime.hpp"

namespace lumivane::runtime {

// The threads for blocking calls; started the first time they are asked for.
// Work queued to them runs in the order it came.
asio::thread_pool& blocking_pool();

// Runs `work` on the blocking threads and resumes the task with its result;
// the task holds no worker while it waits.
template <class F>
Task<std::invoke_result_t<F&>> run_blocking(F work) {
  using R = std::invoke_result_t<F&>;
  auto [sender, receiver] = make_channel<R>(1);
  asio::post(blocking_pool(), [work = std::move(work), sender = std::move(sender)]() mutable {
    (void)sender.try_send(work());
  });
  // The work sends before its sender goes, so a result always comes.
  auto result = co_await receiver.receive();
  co_return std::move(*result);
}

}  // namespace lumivane::runtime
