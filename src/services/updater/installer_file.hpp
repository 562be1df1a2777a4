#pragma once
// The downloaded installer on disk: a fresh owner-only executable file in a new
// private directory. Removed again (file and directory) when the object goes
// away, unless it was kept for the started installer.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.hpp"

namespace lumivane::services {

class InstallerFile {
 public:
  // Makes a directory "lumivane-update-XXXXXX" (mode 0700) under `parent` and
  // writes `bytes` to `file_name` in it, never following or reusing an
  // existing file; the file gets mode 0700.
  static Result<InstallerFile> write(const std::filesystem::path& parent,
                                     std::string_view file_name,
                                     std::span<const std::uint8_t> bytes);

  InstallerFile(InstallerFile&& other) noexcept;
  InstallerFile& operator=(InstallerFile&&) = delete;
  InstallerFile(const InstallerFile&) = delete;
  ~InstallerFile();

  const std::filesystem::path& path() const { return path_; }
  // Leaves the file in place for good.
  void keep() { kept_ = true; }

 private:
  explicit InstallerFile(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
  bool created_ = false;  // the file exists (else only its directory)
  bool kept_ = false;
};

}  // namespace lumivane::services
