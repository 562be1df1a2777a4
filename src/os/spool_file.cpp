/*
 * A move hands over the path, descriptor and deletion duty and leaves the source closed, so its
 * destructor deletes nothing. Assigning over a live spool file deletes that file first.
 */
#include "os/spool_file.hpp"

#include <utility>

namespace lumivane::os {

SpoolFile::SpoolFile(SpoolFile&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::exchange(other.file_, kClosed)),
      exists_(std::exchange(other.exists_, false)) {}

SpoolFile& SpoolFile::operator=(SpoolFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    file_ = std::exchange(other.file_, kClosed);
    exists_ = std::exchange(other.exists_, false);
  }
  return *this;
}

SpoolFile::~SpoolFile() {
  remove();
}

}  // namespace lumivane::os
