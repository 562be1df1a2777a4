/*
 * Answers the "app" group's information queries with JSON-encoded text from the application
 * context or the shell's own version; every other group or name is rejected as not offered.
 */
#include "shell/core_commands.hpp"

#include <nlohmann/json.hpp>

#include <string>

#include "config/permission_manifests.hpp"
#include "shell/not_offered.hpp"

namespace lumivane::shell {

void answer_core_command(const config::AppContext& context, std::string_view group,
                         std::string_view name, const Reply& reply) {
  if (group == "app") {
    // Each answer is a JSON value dumped to text, so a name resolves as a quoted JSON string; each
    // branch returns, so the rejection is reached only when nothing matched.
    if (name == "name") return reply.resolve(nlohmann::json(context.package.name).dump());
    if (name == "version") {
      return reply.resolve(nlohmann::json(to_string(context.package.version)).dump());
    }
    if (name == "identifier")
      return reply.resolve(nlohmann::json(context.config.identifier).dump());
    if (name == config::kShellVersionCommand) {
      return reply.resolve(nlohmann::json(std::string(kShellVersion)).dump());
    }
  }
  reject_not_offered(reply, group, name);
}

}  // namespace lumivane::shell
