#include "os/file_url.hpp"

#include <string_view>

#include "os/windows_file_url.hpp"

namespace lumivane::os {

Result<std::string> file_url_from_path(const std::filesystem::path& path) {
  // A Windows path's native form is UTF-16 already.
  const std::wstring& native = path.native();
  return windows_file_url_from_path(
      std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
}

}  // namespace lumivane::os
