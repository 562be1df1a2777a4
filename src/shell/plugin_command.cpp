/*
 * Splits and builds plugin command texts: the prefix, a group, a bar and a name, with a
 * case-sensitive prefix check.
 */
#include "shell/plugin_command.hpp"

namespace lumivane::shell {

bool is_plugin_command(std::string_view command) {
  return command.starts_with(kPluginCommandPrefix);
}

std::optional<PluginCommand> parse_plugin_command(std::string_view command) {
  if (!is_plugin_command(command)) return std::nullopt;
  command.remove_prefix(kPluginCommandPrefix.size());
  const auto bar = command.find('|');
  // Without a bar, the rest is the group and the name is empty, so "plugin:x" gives group "x".
  // Only the first bar splits, so "plugin:a|b|c" gives name "b|c".
  if (bar == std::string_view::npos) return PluginCommand{std::string(command), {}};
  return PluginCommand{std::string(command.substr(0, bar)), std::string(command.substr(bar + 1))};
}

std::string plugin_command_text(std::string_view group, std::string_view name) {
  std::string text(kPluginCommandPrefix);
  text += group;
  text += '|';
  text += name;
  return text;
}

}  // namespace lumivane::shell
