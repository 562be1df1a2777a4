#pragma once
// The arguments this process was started with, without its own path (argv[1]
// onwards), read from the system rather than from main().

#include <string>
#include <vector>

namespace lumivane::os {

// Empty when the system cannot tell.
std::vector<std::string> process_arguments();

}  // namespace lumivane::os
