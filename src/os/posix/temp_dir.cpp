#include "os/temp_dir.hpp"

#include <cstdlib>

namespace lumivane::os {

std::filesystem::path temp_dir() {
  // $TMPDIR when it names an absolute path; anything else falls back to /tmp.
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') return std::filesystem::path(tmpdir);
  return std::filesystem::path("/tmp");
}

}  // namespace lumivane::os
