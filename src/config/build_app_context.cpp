/*
 * Assembles the application context from compile-time constants, the updater settings, the package
 * identity, the permission manifests and the access rules. The embedded file table is kept by
 * address, not copied, so it must outlive the returned context.
 */
#include "config/app_context.hpp"

namespace lumivane::config {

AppContext build_app_context(const EmbeddedFileTable& files) {
  AppContext context;
  context.config.product_name = std::string(PRODUCT_NAME);
  context.config.main_binary_name = std::string(PRODUCT_NAME);
  context.config.identifier = std::string(APP_IDENTIFIER);
  context.config.frontend_dir = std::string(FRONTEND_DIR);
  for (auto icon : BUNDLE_ICONS) context.config.bundle_icons.emplace_back(icon);
  context.config.plugins.emplace("updater", updater_settings());
  context.embedded_files = &files;
  context.package = make_package_identity();
  context.access.manifests = build_permission_manifests();
  context.access.rules = build_access_rules();
  context.access.app_manifest_present = false;
  context.default_window_icon = default_window_icon();
  return context;
}

}  // namespace lumivane::config
