#include "runtime/blocking.hpp"

namespace lumivane::runtime {

namespace {
// Enough for a few slow requests at once; each request bounds its own wait.
constexpr unsigned kBlockingThreads = 4;
}  // namespace

asio::thread_pool& blocking_pool() {
  // Never destroyed, like the runtime's pool: work may still be under way when
  // the process ends.
  static auto* shared = new asio::thread_pool(kBlockingThreads);
  return *shared;
}

}  // namespace lumivane::runtime
