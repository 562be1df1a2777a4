#pragma once
// The answer to an admitted page command that this shell does not offer.

#include <string_view>

#include "shell/reply.hpp"

namespace lumivane::shell {

// Rejects the call with "plugin:<group>|<command> is not offered by this shell".
void reject_not_offered(const Reply& reply, std::string_view group, std::string_view command);

}  // namespace lumivane::shell
