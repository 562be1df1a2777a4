#pragma once
// The application context: everything the window shell needs to know about the
// program, built once at start and handed whole to the window shell.

#include <optional>
#include <string>
#include <vector>

#include "config/access_rules.hpp"
#include "config/built_in_config.hpp"
#include "config/default_window_icon.hpp"
#include "config/embedded_file_table.hpp"
#include "config/package_identity.hpp"
#include "config/permission_manifests.hpp"

namespace lumivane::config {

struct ResolvedAccess {
  PermissionManifests manifests;
  AccessRules rules;
  // The program declares no permission manifest for its own commands.
  bool app_manifest_present = false;
};

// The application context record, its fields in the record's order. The
// application icon bytes and the services' global script additions are always
// empty and nothing reads them; they stay so that the record is whole.
struct AppContext {
  BuiltInConfig config;
  const EmbeddedFileTable* embedded_files = nullptr;
  std::optional<WindowIcon> default_window_icon;
  std::optional<std::vector<std::uint8_t>> app_icon;
  PackageIdentity package;
  ResolvedAccess access;
  std::optional<std::vector<std::string>> global_scripts;
};

AppContext build_app_context(const EmbeddedFileTable& files);

}  // namespace lumivane::config
