#include "os/temp_dir.hpp"

#include <windows.h>

#include <string>

namespace lumivane::os {

std::filesystem::path temp_dir() {
  // GetTempPathW gives the folder with a trailing backslash; on a short
  // buffer it reports the size needed, terminating NUL included.
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(length);
  }
}

}  // namespace lumivane::os
