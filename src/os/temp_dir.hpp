#pragma once
// The user's temporary directory as the system reports it
// (GetTempPathW on Windows; $TMPDIR or /tmp elsewhere).

#include <filesystem>

namespace lumivane::os {

std::filesystem::path temp_dir();

}  // namespace lumivane::os
