#pragma once
// The window shell's own admitted page commands ("plugin:<group>|<name>" of its
// core groups). This shell answers the application-information queries; every
// other core command is one it does not offer.

#include <string_view>

#include "config/app_context.hpp"
#include "shell/reply.hpp"
#include "version.hpp"

namespace lumivane::shell {

// The version of this window shell, reported by "plugin:app|toolkit_version".
// The shell is built and released with the program, so it carries its version.
inline constexpr std::string_view kShellVersion = LUMIVANE_VERSION_LITERAL;

void answer_core_command(const config::AppContext& context, std::string_view group,
                         std::string_view name, const Reply& reply);

}  // namespace lumivane::shell
