#pragma once
// The permission manifests of the window shell and of its three plugins (link
// opener, process control, self-updater): for each plugin identifier, every
// permission that can be granted for its commands. Built once at start and kept
// in the application context beside the resolved access rules; nothing reads
// them afterwards. There is no manifest for the application's own commands.
//
// For every command X of a manifest there are exactly two permissions:
// "allow-" + X with "_" written "-" (allowing X) and "deny-" + the same text
// (denying X). The link opener's manifest adds "allow-default-urls", which
// names no command and carries the opener's four URL scope entries.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::config {

// The window shell's command that reports its own version ("plugin:app|" + this).
inline constexpr std::string_view kShellVersionCommand = "toolkit_version";

struct Permission {
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<nlohmann::json>> allowed_scope;
  std::optional<std::vector<nlohmann::json>> denied_scope;
  std::optional<std::uint64_t> version;  // greater than 0 when present
  std::string identifier;
  std::optional<std::string> description;
  std::optional<std::vector<std::uint8_t>> platforms;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // permission identifiers, in their stored order
};

struct PermissionManifest {
  std::optional<nlohmann::json> plugin_value;
  std::optional<PermissionSet> default_permission;
  std::map<std::string, Permission, std::less<>> permissions;
  std::map<std::string, PermissionSet, std::less<>> permission_sets;
};

// Plugin identifier -> manifest, in byte-wise order of the identifiers.
using PermissionManifests = std::map<std::string, PermissionManifest, std::less<>>;

PermissionManifests build_permission_manifests();

}  // namespace lumivane::config
