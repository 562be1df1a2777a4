#include "os/spool_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "os/error_text.hpp"
#include "os/random_bytes.hpp"

namespace lumivane::os {
namespace {

// Names that are taken (a stale file of an earlier process with the same id,
// or someone else's) are skipped; this many in a row means something is wrong.
constexpr int kMaxNameAttempts = 100;

std::string unique_part() {
  static std::atomic<std::uint64_t> counter{0};
  std::byte random[4];
  fill_random_bytes(random);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string part = std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + '-';
  for (std::byte b : random) {
    part += kHex[std::to_integer<unsigned>(b) >> 4];
    part += kHex[std::to_integer<unsigned>(b) & 0xF];
  }
  return part;
}

}  // namespace

Result<SpoolFile> SpoolFile::create(const std::filesystem::path& dir, std::string_view prefix,
                                    std::string_view suffix) {
  int last_error = EEXIST;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string name(prefix);
    name += '-';
    name += unique_part();
    name += suffix;
    std::filesystem::path path = dir / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return SpoolFile(std::move(path), fd);
    last_error = errno;
    if (last_error != EEXIST && last_error != EINTR) break;
  }
  return make_error(os_error_text(last_error));
}

SpoolFile::SpoolFile(SpoolFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      exists_(std::exchange(other.exists_, false)) {}

SpoolFile& SpoolFile::operator=(SpoolFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    exists_ = std::exchange(other.exists_, false);
  }
  return *this;
}

SpoolFile::~SpoolFile() {
  remove();
}

Result<void> SpoolFile::write_all(std::string_view bytes) {
  if (fd_ < 0) return make_error(os_error_text(EBADF));
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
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
  if (fd_ < 0) return success();
  // The descriptor is released whatever close reports; it is never retried.
  const int closed = ::close(std::exchange(fd_, -1));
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
