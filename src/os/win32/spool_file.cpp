#include "os/spool_file.hpp"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "os/error_text.hpp"
#include "os/spool_file_name.hpp"
#include "os/win32/unique_handle.hpp"

namespace lumivane::os {
namespace {

// Names that are taken (a stale file of an earlier process with the same id,
// or someone else's) are skipped; this many in a row means something is wrong.
constexpr int kMaxNameAttempts = 100;

// WriteFile takes at most a DWORD at a time; a round gigabyte keeps each call
// well inside that.
constexpr std::size_t kMaxWrite = std::size_t{1} << 30;

// A security descriptor whose access list grants the calling user full
// access and nobody else any, and that inherits nothing from the folder.
class OwnerOnlyDescriptor {
 public:
  static Result<OwnerOnlyDescriptor> make() {
    win32::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.out())) {
      return make_error(last_os_error_text());
    }
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return make_error(last_os_error_text());
    OwnerOnlyDescriptor made;
    made.user_.resize(size);
    if (!GetTokenInformation(token.get(), TokenUser, made.user_.data(), size, &size)) {
      return make_error(last_os_error_text());
    }
    PSID sid = reinterpret_cast<TOKEN_USER*>(made.user_.data())->User.Sid;
    const DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    made.acl_.resize(acl_size);
    auto* acl = reinterpret_cast<ACL*>(made.acl_.data());
    if (!InitializeAcl(acl, acl_size, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(made.descriptor_.get(), SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(made.descriptor_.get(), TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(made.descriptor_.get(), SE_DACL_PROTECTED,
                                      SE_DACL_PROTECTED)) {
      return make_error(last_os_error_text());
    }
    return made;
  }

  SECURITY_ATTRIBUTES attributes() {
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor_.get(), FALSE};
  }

 private:
  OwnerOnlyDescriptor() : descriptor_(std::make_unique<SECURITY_DESCRIPTOR>()) {}

  // The descriptor points into both buffers (allocated, so suitably aligned),
  // which stay where they are when the object moves.
  std::vector<std::byte> user_;
  std::vector<std::byte> acl_;
  std::unique_ptr<SECURITY_DESCRIPTOR> descriptor_;
};

}  // namespace

Result<SpoolFile> SpoolFile::create(const std::filesystem::path& dir, std::string_view prefix,
                                    std::string_view suffix) {
  auto descriptor = OwnerOnlyDescriptor::make();
  if (!descriptor) return descriptor.take_error();
  SECURITY_ATTRIBUTES security = descriptor->attributes();
  DWORD last_error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::filesystem::path path = dir / spool_file_name(prefix, suffix);
    // CREATE_NEW fails on any entry of that name, a symbolic link or junction
    // included, so nothing planted there is ever opened or followed. Others
    // may read the finished file (the web view's process); no one may write
    // it or delete it while it is open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return SpoolFile(std::move(path), file);
    last_error = GetLastError();
    if (last_error != ERROR_FILE_EXISTS && last_error != ERROR_ALREADY_EXISTS) break;
  }
  return make_error(os_error_text(static_cast<int>(last_error)));
}

Result<void> SpoolFile::write_all(std::string_view bytes) {
  if (file_ == kClosed) return make_error(os_error_text(ERROR_INVALID_HANDLE));
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxWrite));
    DWORD written = 0;
    if (!WriteFile(file_, bytes.data(), chunk, &written, nullptr)) {
      return make_error(last_os_error_text());
    }
    if (written == 0) return make_error("failed to write whole buffer");
    bytes.remove_prefix(written);
  }
  return success();
}

Result<void> SpoolFile::close() {
  if (file_ == kClosed) return success();
  // The handle is released whatever CloseHandle reports; it is never retried.
  if (!CloseHandle(std::exchange(file_, kClosed))) return make_error(last_os_error_text());
  return success();
}

void SpoolFile::remove() {
  (void)close();
  if (!exists_) return;
  exists_ = false;
  (void)DeleteFileW(path_.c_str());
}

}  // namespace lumivane::os
