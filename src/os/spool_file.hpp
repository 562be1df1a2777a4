#pragma once
// A file that one task owns in a folder shared with other programs (the
// temporary directory): its name is unique, it is created exclusively and
// readable by its owner only, a link already lying in wait under that name is
// never followed, and the file is deleted when its owner is done with it.
//
// The name is spool_file_name.hpp's, e.g. "lumivane-print-731-4-9f2c01ad.html".

#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace lumivane::os {

class SpoolFile {
 public:
  // Creates the file in `dir`. Errors are the system's text,
  // "<message> (os error <n>)".
  static Result<SpoolFile> create(const std::filesystem::path& dir, std::string_view prefix,
                                  std::string_view suffix);

  SpoolFile(SpoolFile&& other) noexcept;
  SpoolFile& operator=(SpoolFile&& other) noexcept;
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;
  // Closes the file if it is still open and deletes it if it still exists.
  ~SpoolFile();

  const std::filesystem::path& path() const { return path_; }

  // Writes all of `bytes` at the current position: an interrupted write is
  // repeated; a write that takes no bytes fails with "failed to write whole
  // buffer".
  Result<void> write_all(std::string_view bytes);
  // Closes the file, which stays on disk. Closing twice does nothing.
  Result<void> close();
  // Closes the file and deletes it; a failure is ignored.
  void remove();

 private:
  // The open file: a descriptor on POSIX, a HANDLE on Windows.
#ifdef _WIN32
  using NativeFile = void*;
  static constexpr NativeFile kClosed = nullptr;
#else
  using NativeFile = int;
  static constexpr NativeFile kClosed = -1;
#endif

  SpoolFile(std::filesystem::path path, NativeFile file) : path_(std::move(path)), file_(file) {}

  std::filesystem::path path_;
  NativeFile file_ = kClosed;
  bool exists_ = true;
};

}  // namespace lumivane::os
