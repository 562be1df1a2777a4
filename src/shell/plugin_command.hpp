#pragma once
// The address of a page command of the window shell or one of its plugins:
// "plugin:<group>|<name>", the prefix in lower case exactly. The group is a
// service's name or one of the shell's core groups; the name is what follows
// the first "|" (empty when there is none). Every other command text is an
// application command.

#include <optional>
#include <string>
#include <string_view>

namespace lumivane::shell {

inline constexpr std::string_view kPluginCommandPrefix = "plugin:";

struct PluginCommand {
  std::string group;
  std::string name;
};

bool is_plugin_command(std::string_view command);
// The group and name of a plugin command; none for an application command.
std::optional<PluginCommand> parse_plugin_command(std::string_view command);
// "plugin:<group>|<name>"
std::string plugin_command_text(std::string_view group, std::string_view name);

}  // namespace lumivane::shell
