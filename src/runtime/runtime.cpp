#include "runtime/runtime.hpp"

#include <algorithm>
#include <thread>

namespace lumivane::runtime {

asio::thread_pool& pool() {
  // Deliberately never destroyed: detached tasks may still hold work when the
  // process ends, and joining them at exit would block shutdown.
  static auto* shared = new asio::thread_pool(std::max(2u, std::thread::hardware_concurrency()));
  return *shared;
}

}  // namespace lumivane::runtime
