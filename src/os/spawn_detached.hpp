#pragma once
// Starts a program that outlives its starter and is never waited for.

#include <string>
#include <vector>

#include "base/result.hpp"

namespace lumivane::os {

// argv[0] is looked up on the PATH. Fails with the operating-system error's
// text when the program cannot be started.
Result<void> spawn_detached(const std::vector<std::string>& argv);

}  // namespace lumivane::os
