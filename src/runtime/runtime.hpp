#pragma once
// The asynchronous runtime: one shared pool of worker threads running C++20
// coroutine tasks. Tasks are started detached; nothing waits for them.

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <utility>

namespace lumivane::runtime {

template <class T = void>
using Task = asio::awaitable<T>;

// The shared pool. Its threads are started the first time it is asked for.
asio::thread_pool& pool();

// Starts `task` on the pool and returns at once; the task's end is not observed.
inline void spawn_detached(Task<void> task) {
  asio::co_spawn(pool(), std::move(task), asio::detached);
}

}  // namespace lumivane::runtime
