/*
 * Checks how command strings split into a plugin group and a name. Only text starting with the
 * exact, case-sensitive prefix plugin: is a plugin command. After it, the text up to the first bar
 * is the group and everything after is the name, and either may be empty. plugin_command_text
 * builds the same form back.
 */
#include "shell/plugin_command.hpp"

#include <gtest/gtest.h>

namespace lumivane::shell {
namespace {

TEST(PluginCommand, GroupAndNameOrAnApplicationCommand) {
  struct Case {
    const char* command;
    std::optional<PluginCommand> parsed;
  };
  const Case cases[] = {
      {"plugin:app|name", PluginCommand{"app", "name"}},
      {"plugin:updater|download_and_install", PluginCommand{"updater", "download_and_install"}},
      {"plugin:app", PluginCommand{"app", ""}},
      {"plugin:app|", PluginCommand{"app", ""}},
      {"plugin:|name", PluginCommand{"", "name"}},
      {"plugin:", PluginCommand{"", ""}},
      {"plugin:a|b|c", PluginCommand{"a", "b|c"}},  // the first bar divides
      {"Plugin:app|name", std::nullopt},            // the prefix's case counts
      {"plugin app|name", std::nullopt},
      {"print_html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // A string without the prefix, such as the application command print_html or an empty string,
    // parses to nullopt rather than to an empty group and name.
    const auto parsed = parse_plugin_command(c.command);
    EXPECT_EQ(is_plugin_command(c.command), c.parsed.has_value());
    ASSERT_EQ(parsed.has_value(), c.parsed.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->group, c.parsed->group);
    EXPECT_EQ(parsed->name, c.parsed->name);
  }
}

TEST(PluginCommand, TextReadsBackAsItsGroupAndName) {
  EXPECT_EQ(plugin_command_text("opener", "open_url"), "plugin:opener|open_url");
  const auto parsed = parse_plugin_command(plugin_command_text("app", "toolkit_version"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->group, "app");
  EXPECT_EQ(parsed->name, "toolkit_version");
}

}  // namespace
}  // namespace lumivane::shell
