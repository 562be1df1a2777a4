#include "os/random_bytes.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "os/error_text.hpp"
#include "os/fatal_exit.hpp"

namespace lumivane::os {

void fill_random_bytes(std::span<std::byte> out) {
  // getrandom returns at most 33554431 bytes per call and may return fewer
  // when a signal arrives; ask again for the rest.
  constexpr std::size_t kMaxPerCall = 33554431;
  std::byte* next = out.data();
  std::size_t remaining = out.size();
  while (remaining > 0) {
    const ssize_t got = ::getrandom(next, std::min(remaining, kMaxPerCall), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fatal_exit("failed to read random bytes: " + last_os_error_text());
    }
    next += got;
    remaining -= static_cast<std::size_t>(got);
  }
}

}  // namespace lumivane::os
