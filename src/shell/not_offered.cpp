/*
 * Rejects a page command this shell does not offer, naming it in its full plugin form.
 */
#include "shell/not_offered.hpp"

#include <string>

#include "shell/plugin_command.hpp"

namespace lumivane::shell {

void reject_not_offered(const Reply& reply, std::string_view group, std::string_view command) {
  reply.reject(plugin_command_text(group, command) + " is not offered by this shell");
}

}  // namespace lumivane::shell
