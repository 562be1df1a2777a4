#pragma once
// Hands an address or a folder to the desktop's default handler (the browser,
// the mail program, the file manager), as the user's settings choose it.

#include <string>

#include "base/result.hpp"

namespace lumivane::os {

// Starts the handler detached and returns once it has started; what it does
// with the address is its own affair.
Result<void> open_with_default_handler(const std::string& address);

}  // namespace lumivane::os
