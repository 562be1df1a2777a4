#include "os/default_handler.hpp"

#include "os/spawn_detached.hpp"

namespace lumivane::os {

Result<void> open_with_default_handler(const std::string& address) {
  // xdg-open asks the desktop environment for the user's handler.
  return spawn_detached({"xdg-open", address});
}

}  // namespace lumivane::os
