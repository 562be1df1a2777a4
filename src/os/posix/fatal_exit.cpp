#include "os/fatal_exit.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lumivane::os {
namespace {

// Best effort: a closed or broken standard error must not stop the exit.
void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (written == 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void fatal_exit(std::string_view message) {
  write_all(STDERR_FILENO, message.data(), message.size());
  write_all(STDERR_FILENO, "\n", 1);
  std::abort();
}

}  // namespace lumivane::os
