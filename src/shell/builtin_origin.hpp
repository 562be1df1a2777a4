#pragma once
// The built-in origin: the window shell's own origin, under which the embedded
// start-page files are served. Pages served from it are local; every http(s)
// page is remote.

#include <string_view>

namespace lumivane::shell {

inline constexpr std::string_view kBuiltinScheme = "lumivane";
inline constexpr std::string_view kBuiltinHost = "localhost";
inline constexpr std::string_view kBuiltinOrigin = "lumivane://localhost";

}  // namespace lumivane::shell
