#pragma once
// The file URL of an absolute path on this system, as the print command hands
// its spool file to a web view. POSIX: "file://" followed by the path with
// each segment percent-encoded and its "/" separators kept. Windows: the rules
// of windows_file_url.hpp. Any other path gives the error "bad path".

#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace lumivane::os {

Result<std::string> file_url_from_path(const std::filesystem::path& path);

}  // namespace lumivane::os
