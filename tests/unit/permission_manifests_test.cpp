/*
 * Checks the permission manifests built in code: thirteen manifests, keyed and iterated in byte
 * order. Their permissions pair an allow- and a deny- entry for each command, plus one extra
 * URL-scope permission in the opener. Each manifest's default permission lists its members in a
 * fixed stored order. The last test ties the manifests to the access rules: expanding the defaults
 * into "plugin:group|command" strings must give exactly the rules' allowed commands and the
 * opener's global scope.
 */
#include "config/permission_manifests.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/access_rules.hpp"

namespace lumivane::config {
namespace {

// Collects distinct command names from both the allowed and the denied lists, so the allow-/deny-
// pair of one command counts once. A permission naming no command, such as a scope-only one, adds
// nothing.
std::set<std::string> commands_of(const PermissionManifest& manifest) {
  std::set<std::string> names;
  for (const auto& [key, permission] : manifest.permissions) {
    names.insert(permission.allowed_commands.begin(), permission.allowed_commands.end());
    names.insert(permission.denied_commands.begin(), permission.denied_commands.end());
  }
  return names;
}

TEST(PermissionManifests, ThirteenManifestsInByteOrderWithTheirCounts) {
  struct Expected {
    std::string identifier;
    std::size_t commands;
    std::size_t permissions;
    std::size_t defaults;
  };
  // Permissions are twice the commands except in the opener, where allow-default-urls adds a
  // seventh. Core has no permissions of its own, and its nine defaults name the other core
  // manifests.
  const std::vector<Expected> expected = {
      {"core", 0, 0, 9},           {"core:app", 15, 30, 8},
      {"core:event", 4, 8, 4},     {"core:image", 5, 10, 5},
      {"core:menu", 22, 44, 22},   {"core:path", 8, 16, 8},
      {"core:resources", 1, 2, 1}, {"core:tray", 12, 24, 12},
      {"core:webview", 18, 36, 4}, {"core:window", 78, 156, 28},
      {"opener", 3, 7, 3},         {"process", 2, 4, 2},
      {"updater", 4, 8, 4},
  };
  // The ASSERT stops the test before the loop could step past the end of the map.
  const PermissionManifests manifests = build_permission_manifests();
  ASSERT_EQ(manifests.size(), expected.size());
  // Sums over all manifests: commands 0+15+4+5+22+8+1+12+18+78+3+2+4 = 172, permissions 2·172+1 =
  // 345, defaults 110.
  std::size_t commands = 0, permissions = 0, defaults = 0;
  auto it = manifests.begin();
  for (const auto& want : expected) {
    SCOPED_TRACE(want.identifier);
    const auto& [identifier, manifest] = *it++;
    EXPECT_EQ(identifier, want.identifier);
    // Counting through commands_of means a command named only in a deny- entry still counts.
    EXPECT_EQ(commands_of(manifest).size(), want.commands);
    EXPECT_EQ(manifest.permissions.size(), want.permissions);
    ASSERT_TRUE(manifest.default_permission.has_value());
    EXPECT_EQ(manifest.default_permission->members.size(), want.defaults);
    commands += commands_of(manifest).size();
    permissions += manifest.permissions.size();
    defaults += manifest.default_permission->members.size();
  }
  EXPECT_EQ(commands, 172u);
  EXPECT_EQ(permissions, 345u);
  EXPECT_EQ(defaults, 110u);
  // print_html is not a plugin command and has no manifest of its own.
  EXPECT_EQ(manifests.count("print_html"), 0u);
}

// Every permission but the opener's URL scope is "allow-"/"deny-" + the command
// with "_" written "-", and comes in a pair; nothing else is set.
TEST(PermissionManifests, PermissionsFollowTheGenerationRule) {
  for (const auto& [plugin, manifest] : build_permission_manifests()) {
    SCOPED_TRACE(plugin);
    EXPECT_FALSE(manifest.plugin_value.has_value());
    EXPECT_TRUE(manifest.permission_sets.empty());
    for (const auto& [key, permission] : manifest.permissions) {
      SCOPED_TRACE(key);
      EXPECT_EQ(permission.identifier, key);
      EXPECT_FALSE(permission.denied_scope || permission.version || permission.description ||
                   permission.platforms);
      // allow-default-urls carries a URL scope and no command, so it is the one permission exempt
      // from the naming and pairing checks below.
      if (plugin == "opener" && key == "allow-default-urls") continue;
      EXPECT_FALSE(permission.allowed_scope.has_value());
      // rfind starting at 0 only looks at position 0, so this is a prefix test.
      const bool allow = key.rfind("allow-", 0) == 0;
      ASSERT_TRUE(allow || key.rfind("deny-", 0) == 0);
      const auto& named = allow ? permission.allowed_commands : permission.denied_commands;
      const auto& other = allow ? permission.denied_commands : permission.allowed_commands;
      ASSERT_EQ(named.size(), 1u);
      EXPECT_TRUE(other.empty());
      // For example, command set_webview_zoom gives the suffix set-webview-zoom, so the key must
      // be allow-set-webview-zoom and its partner deny-set-webview-zoom must exist.
      std::string suffix = named[0];
      for (char& c : suffix) c = c == '_' ? '-' : c;
      EXPECT_EQ(key, (allow ? "allow-" : "deny-") + suffix);
      const auto partner = manifest.permissions.find((allow ? "deny-" : "allow-") + suffix);
      ASSERT_NE(partner, manifest.permissions.end());
    }
  }
}

TEST(PermissionManifests, ExamplesOfTheRule) {
  const auto manifests = build_permission_manifests();
  const auto& zoom = manifests.at("core:webview").permissions.at("allow-set-webview-zoom");
  EXPECT_EQ(zoom.allowed_commands, std::vector<std::string>{"set_webview_zoom"});
  const auto& deny_zoom = manifests.at("core:webview").permissions.at("deny-set-webview-zoom");
  EXPECT_EQ(deny_zoom.denied_commands, std::vector<std::string>{"set_webview_zoom"});
  // Only underscores are replaced, so remove_at becomes remove-at with no other change.
  EXPECT_EQ(manifests.at("core:menu").permissions.at("allow-remove-at").allowed_commands,
            std::vector<std::string>{"remove_at"});
}

TEST(PermissionManifests, OpenerDefaultUrlsCarryTheFourUrlScopes) {
  const auto manifests = build_permission_manifests();
  // allow-default-urls is also one of the opener's three default members, which is how its scope
  // reaches the access rules.
  const auto& urls = manifests.at("opener").permissions.at("allow-default-urls");
  EXPECT_TRUE(urls.allowed_commands.empty());
  EXPECT_TRUE(urls.denied_commands.empty());
  EXPECT_FALSE(urls.denied_scope.has_value());
  ASSERT_TRUE(urls.allowed_scope.has_value());
  // The scope entries are JSON objects with a single url key, compared in this order: mailto, tel,
  // http, https.
  const std::vector<nlohmann::json> expected = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(*urls.allowed_scope, expected);
}

TEST(PermissionManifests, DefaultPermissions) {
  const auto manifests = build_permission_manifests();
  for (const auto& [plugin, manifest] : manifests) {
    SCOPED_TRACE(plugin);
    const auto& defaults = *manifest.default_permission;
    EXPECT_EQ(defaults.identifier, "default");
    EXPECT_EQ(defaults.description, "");
    // Core's members are references of the form core:x:default to other manifests, not permissions
    // of its own, so the member checks below do not apply to it.
    if (plugin == "core") continue;
    for (const auto& member : defaults.members) {
      EXPECT_EQ(member.rfind("allow-", 0), 0u) << member;
      // Every other member must start with allow- and name a permission of the same manifest, so a
      // default never grants a deny- entry.
      EXPECT_EQ(manifest.permissions.count(member), 1u) << member;
    }
  }
}

// Every default permission's members, in their stored order (not map order),
// as the product's permission vocabulary lists them.
TEST(PermissionManifests, DefaultMembersInTheirStoredOrder) {
  // kShellVersionCommand enters through its allow- form, built by the same underscore-to-hyphen
  // rule, so the expected list holds whatever name the constant has.
  std::string version_suffix(kShellVersionCommand);
  for (char& c : version_suffix) c = c == '_' ? '-' : c;
  const std::string kShellVersionAllow = "allow-" + version_suffix;
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"core",
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
        "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
        "core:tray:default"}},
      {"core:app",
       {"allow-version", "allow-name", kShellVersionAllow, "allow-identifier", "allow-bundle-type",
        "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:image",
       {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
      {"core:menu",
       {"allow-new",
        "allow-append",
        "allow-prepend",
        "allow-insert",
        "allow-remove",
        "allow-remove-at",
        "allow-items",
        "allow-get",
        "allow-popup",
        "allow-create-default",
        "allow-set-as-app-menu",
        "allow-set-as-window-menu",
        "allow-text",
        "allow-set-text",
        "allow-is-enabled",
        "allow-set-enabled",
        "allow-set-accelerator",
        "allow-set-as-windows-menu-for-nsapp",
        "allow-set-as-help-menu-for-nsapp",
        "allow-is-checked",
        "allow-set-checked",
        "allow-set-icon"}},
      {"core:path",
       {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
        "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}},
      {"core:resources", {"allow-close"}},
      {"core:tray",
       {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
        "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
        "allow-set-icon-as-template", "allow-set-icon-with-as-template",
        "allow-set-show-menu-on-left-click"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
      {"core:window", {"allow-get-all-windows",    "allow-scale-factor",
                       "allow-inner-position",     "allow-outer-position",
                       "allow-inner-size",         "allow-outer-size",
                       "allow-is-fullscreen",      "allow-is-minimized",
                       "allow-is-maximized",       "allow-is-focused",
                       "allow-is-decorated",       "allow-is-resizable",
                       "allow-is-maximizable",     "allow-is-minimizable",
                       "allow-is-closable",        "allow-is-visible",
                       "allow-is-enabled",         "allow-title",
                       "allow-current-monitor",    "allow-primary-monitor",
                       "allow-monitor-from-point", "allow-available-monitors",
                       "allow-cursor-position",    "allow-theme",
                       "allow-is-always-on-top",   "allow-activity-name",
                       "allow-scene-identifier",   "allow-internal-toggle-maximize"}},
      {"opener", {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
      {"process", {"allow-exit", "allow-restart"}},
      {"updater", {"allow-check", "allow-download", "allow-install", "allow-download-and-install"}},
  };
  // Each member list is compared as a vector, so order matters here, unlike in the map of
  // permissions.
  const auto manifests = build_permission_manifests();
  ASSERT_EQ(manifests.size(), expected.size());
  for (const auto& [plugin, members] : expected) {
    SCOPED_TRACE(plugin);
    ASSERT_EQ(manifests.count(plugin), 1u);
    EXPECT_EQ(manifests.at(plugin).default_permission->members, members);
  }
}

TEST(PermissionManifests, ShellVersionCommandSortsBetweenItsNeighbours) {
  const auto manifests = build_permission_manifests();
  std::vector<std::string> allowed;  // app commands in the order of their permissions
  // Permissions iterate in key order. Deny- entries have empty allowed lists and are skipped,
  // which leaves one allowed command per allow- key, 15 for core:app.
  for (const auto& [key, permission] : manifests.at("core:app").permissions) {
    if (!permission.allowed_commands.empty()) allowed.push_back(permission.allowed_commands[0]);
  }
  ASSERT_EQ(allowed.size(), 15u);
  // The last three allow- keys in byte order belong to supports-multiple-windows, the shell
  // version command and version, so the constant's hyphenated name must sort between those two.
  EXPECT_EQ(allowed[12], "supports_multiple_windows");
  EXPECT_EQ(allowed[13], kShellVersionCommand);
  EXPECT_EQ(allowed[14], "version");
  std::string suffix(kShellVersionCommand);
  for (char& c : suffix) c = c == '_' ? '-' : c;
  // Among the default members it stands third, between allow-name and allow-identifier.
  EXPECT_EQ(manifests.at("core:app").default_permission->members[2], "allow-" + suffix);
}

// The commands the default grant allows, named as pages send them, are exactly
// the allowed commands of the access rules; the opener's scope is its global scope.
TEST(PermissionManifests, DefaultGrantEqualsTheAccessRules) {
  const auto manifests = build_permission_manifests();
  std::set<std::string> granted;
  std::vector<nlohmann::json> opener_scope;
  // Adds every allowed command of a manifest's default members as plugin:group|command. It also
  // appends any allowed scope entries to the opener list, in member order.
  auto grant = [&](const std::string& manifest_id, const std::string& group) {
    const auto& manifest = manifests.at(manifest_id);
    for (const auto& member : manifest.default_permission->members) {
      const auto& permission = manifest.permissions.at(member);
      for (const auto& command : permission.allowed_commands) {
        granted.insert("plugin:" + group + "|" + command);
      }
      if (permission.allowed_scope) {
        opener_scope.insert(opener_scope.end(), permission.allowed_scope->begin(),
                            permission.allowed_scope->end());
      }
    }
  };
  for (const auto& member : manifests.at("core").default_permission->members) {
    // Stripping :default turns core:window:default into manifest core:window, and stripping core:
    // then gives group window.
    const std::string manifest_id =
        member.substr(0, member.size() - std::string(":default").size());
    grant(manifest_id, manifest_id.substr(std::string("core:").size()));
  }
  // Outside core, the group is the plugin id itself.
  for (const std::string plugin : {"opener", "process", "updater"}) grant(plugin, plugin);

  const AccessRules rules = build_access_rules();
  std::set<std::string> allowed;
  // Only the command names in the rules count; the contexts each is allowed in are ignored.
  for (const auto& [command, contexts] : rules.allowed_commands) allowed.insert(command);
  // 100 is the 110 default members, minus core's 9 references, minus allow-default-urls, which
  // grants no command.
  EXPECT_EQ(granted.size(), 100u);
  EXPECT_EQ(granted, allowed);
  const ScopeLists* scope = global_scope(rules, "opener");
  ASSERT_NE(scope, nullptr);
  // Equality keeps order, so the global scope must list the URL patterns as the default members
  // yield them.
  EXPECT_EQ(scope->allow, opener_scope);
}

}  // namespace
}  // namespace lumivane::config
