#include "services/updater/installer_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "os/error_text.hpp"

namespace lumivane::services {
namespace {

Error write_error(std::string_view step, int code) {
  return make_error("Could not write the installer (" + std::string(step) +
                    "): " + os::os_error_text(code));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the outcome.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

}  // namespace

Result<InstallerFile> InstallerFile::write(const std::filesystem::path& parent,
                                           std::string_view file_name,
                                           std::span<const std::uint8_t> bytes) {
  std::string directory = (parent / "lumivane-update-XXXXXX").string();
  if (::mkdtemp(directory.data()) == nullptr) return write_error("directory", errno);
  // From here on the directory (and the file once made) go away on failure.
  InstallerFile file(std::filesystem::path(directory) / file_name);

  Descriptor fd(
      ::open(file.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRWXU));
  if (fd.get() < 0) return write_error("open", errno);
  file.created_ = true;
  // The umask may have taken bits away; the owner needs all three.
  if (::fchmod(fd.get(), S_IRWXU) != 0) return write_error("mode", errno);

  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return write_error("write", errno);
    }
    // A write that makes no progress would make none the next time either.
    if (n == 0) {
      return make_error("Could not write the installer (write): failed to write whole buffer");
    }
    written += static_cast<std::size_t>(n);
  }
  if (fd.close() != 0) return write_error("close", errno);
  return file;
}

InstallerFile::InstallerFile(InstallerFile&& other) noexcept
    : path_(std::move(other.path_)), created_(other.created_), kept_(other.kept_) {
  other.kept_ = true;  // the moved-from object removes nothing
}

InstallerFile::~InstallerFile() {
  if (kept_ || path_.empty()) return;
  if (created_) ::unlink(path_.c_str());
  ::rmdir(path_.parent_path().c_str());
}

}  // namespace lumivane::services
