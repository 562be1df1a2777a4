#pragma once
// Starting a program that outlives this process: it runs in a session of its
// own, is no child of ours (nothing to reap) and inherits no descriptor beyond
// standard input, output and error.

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace lumivane::services {

// Runs `program` with argv = [program, arguments...] and this environment.
// Succeeds once the program image has been loaded; fails with the system's
// text when it cannot be (not executable, not found, bad format).
Result<void> start_detached(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments);

}  // namespace lumivane::services
