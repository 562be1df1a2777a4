#pragma once
// The marker address of the main-document guard in the web process. A main
// document's request that the navigation policy refuses is not sent: the guard
// rewrites its address into a marker address of a scheme nothing serves, so
// the load fails at once without leaving the machine and the page that was
// shown stays. The marker carries the refused address, so the shell can still
// hand it to the navigation filter (which opens the system's browser for an
// https site).

#include <optional>
#include <string>
#include <string_view>

namespace lumivane::shell::gtk {

// The marker address for a refused address.
std::string refused_marker(std::string_view address);

// The refused address that a marker address carries; nothing for any other
// address.
std::optional<std::string> refused_address(std::string_view marker);

}  // namespace lumivane::shell::gtk
