#pragma once
// Starts a program that outlives this process: it runs in a session of its
// own, is no child of ours (nothing to reap) and inherits no descriptor beyond
// standard input, output and error.

#include <string>
#include <vector>

#include "base/result.hpp"

namespace lumivane::os {

// argv[0] is a path, or a name looked up on the PATH. Succeeds once the
// program image has been loaded; fails with the operating-system error's text
// when it cannot be (not found, not executable, bad format).
Result<void> spawn_detached(const std::vector<std::string>& argv);

}  // namespace lumivane::os
