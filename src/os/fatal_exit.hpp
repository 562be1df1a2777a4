#pragma once
// Ends the process at once after writing `message` and a line feed to standard
// error: no unwinding, no clean-up (fail-fast with code 7 on Windows, abort()
// elsewhere). Safe to call from any thread.

#include <string_view>

namespace lumivane::os {

[[noreturn]] void fatal_exit(std::string_view message);

}  // namespace lumivane::os
