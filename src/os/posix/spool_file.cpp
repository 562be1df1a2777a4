#include "os/spool_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

#include "os/error_text.hpp"
#include "os/spool_file_name.hpp"

namespace lumivane::os {
namespace {

// Names that are taken (a stale file of an earlier process with the same id,
// or someone else's) are skipped; this many in a row means something is wrong.
constexpr int kMaxNameAttempts = 100;

}  // namespace

Result<SpoolFile> SpoolFile::create(const std::filesystem::path& dir, std::string_view prefix,
                                    std::string_view suffix) {
  int last_error = EEXIST;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::filesystem::path path = dir / spool_file_name(prefix, suffix);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return SpoolFile(std::move(path), fd);
    last_error = errno;
    if (last_error != EEXIST && last_error != EINTR) break;
  }
  return make_error(os_error_text(last_error));
}

Result<void> SpoolFile::write_all(std::string_view bytes) {
  if (file_ == kClosed) return make_error(os_error_text(EBADF));
  while (!bytes.empty()) {
    const ssize_t written = ::write(file_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return make_error(last_os_error_text());
    }
    if (written == 0) return make_error("failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return success();
}

Result<void> SpoolFile::close() {
  if (file_ == kClosed) return success();
  // The descriptor is released whatever close reports; it is never retried.
  const int closed = ::close(std::exchange(file_, kClosed));
  if (closed != 0 && errno != EINTR) return make_error(last_os_error_text());
  return success();
}

void SpoolFile::remove() {
  (void)close();
  if (!exists_) return;
  exists_ = false;
  (void)::unlink(path_.c_str());
}

}  // namespace lumivane::os
