/*
 * Runs a Unix-socket server on its own thread that accepts connections and never writes to them.
 * The constructor makes a private temporary folder and a socket in it; path_ and the thread are
 * set only when every step succeeds, so an empty path means nothing listens. The destructor wakes
 * serve through a pipe, joins it, then closes every kept connection and removes the folder.
 */
#include "support/silent_server.hpp"

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

namespace lumivane::testing {

SilentServer::SilentServer(bool hang_up) : hang_up_(hang_up) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "lumivane-silent-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern then names the folder it made.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  dir_ = pattern;
  const std::string path = (dir_ / "cups.sock").string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a fixed array; a path that does not fit with its terminator is refused rather than
  // cut short.
  if (path.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || ::pipe(wake_) != 0) return;
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0) {
    return;
  }
  path_ = path;
  thread_ = std::thread([this] { serve(); });
}

SilentServer::~SilentServer() {
  if (thread_.joinable()) {
    const char stop = 0;
    (void)::write(wake_[1], &stop, 1);
    thread_.join();
  }
  for (int fd : connections_) ::close(fd);
  for (int fd : {listener_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

void SilentServer::serve() {
  while (true) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // With no timeout, only a connection or a byte on the wake pipe ends the wait; a failed poll,
    // such as one broken by a signal, just polls again.
    if (::poll(fds, 2, -1) < 0) continue;
    // The wake pipe is checked before accepting, so shutdown wins even when a connection is
    // pending at the same time.
    if (fds[1].revents != 0) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    ++accepted_;
    if (hang_up_) {
      ::close(connection);
    } else {
      // Kept open and never read or written.
      connections_.push_back(connection);
    }
  }
}

}  // namespace lumivane::testing
