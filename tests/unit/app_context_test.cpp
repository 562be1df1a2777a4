/*
 * Tests the AppContext that build_app_context assembles from the embedded start page files: the
 * product's identity and front end, bundle icons, plugin settings, package version, default window
 * icon pixels, resolved access rules and embedded files. Every test reads one shared instance,
 * built on the first call to context(), so the tests check the same record the program would hold
 * rather than separate builds.
 */
#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/built_in_config.hpp"
#include "services/updater/updater_settings.hpp"
#include "version.hpp"

namespace lumivane::config {
namespace {

// Builds the context once, on first use, as a function-local static; later calls and later tests
// get the same object.
const AppContext& context() {
  static const AppContext built = build_app_context(embedded_start_page_files());
  return built;
}

TEST(AppContext, IdentityAndFrontEnd) {
  const BuiltInConfig& config = context().config;
  EXPECT_EQ(config.product_name, "Lumivane");
  EXPECT_EQ(config.main_binary_name, "Lumivane");
  EXPECT_EQ(config.identifier, "com.lumivane.desktop");
  // The identifier is checked by length as well as text; "com.lumivane.desktop" counts 20
  // characters.
  EXPECT_EQ(config.identifier.size(), 20u);
  EXPECT_EQ(config.frontend_dir, "../ui");
}

TEST(AppContext, BundleIconsInOrderAndInTheRepository) {
  const std::vector<std::string> expected = {"icons/32x32.png", "icons/128x128.png",
                                             "icons/128x128@2x.png", "icons/icon.ico"};
  EXPECT_EQ(context().config.bundle_icons, expected);
  for (const auto& icon : expected) {
    // Each listed icon must exist as a regular file under the source tree, so the configuration
    // cannot name an icon that is not committed.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(LUMIVANE_SOURCE_DIR) / icon))
        << icon;
  }
}

TEST(AppContext, PluginSettingsHoldOnlyTheUpdater) {
  const auto& plugins = context().config.plugins;
  // Exactly one plugin entry is allowed; any other plugin's settings would make the count differ.
  ASSERT_EQ(plugins.size(), 1u);
  ASSERT_TRUE(plugins.contains("updater"));
  // What the updater service reads at start: settings it accepts.
  const auto settings = services::parse_updater_settings(plugins.at("updater"));
  ASSERT_TRUE(settings.ok()) << settings.error().text;
  // The endpoint the updater parses must be the feed address the build defines.
  EXPECT_EQ(settings->endpoint, update_feed_url());
}

TEST(AppContext, PackageIdentityCarriesTheBuildsVersion) {
  const PackageIdentity& package = context().package;
  EXPECT_EQ(package.name, "Lumivane");
  EXPECT_EQ(package.version.major, LUMIVANE_VERSION_MAJOR);
  EXPECT_EQ(package.version.minor, LUMIVANE_VERSION_MINOR);
  EXPECT_EQ(package.version.patch, LUMIVANE_VERSION_PATCH);
  EXPECT_TRUE(package.version.pre_release.empty());
  EXPECT_TRUE(package.version.build.empty());
  // The formatted version must match the build's literal, so empty pre-release and build parts
  // must add no separators.
  EXPECT_EQ(to_string(package.version), LUMIVANE_VERSION_LITERAL);
  EXPECT_EQ(package.authors, "Lumivane");
  EXPECT_EQ(package.description, "Lumivane desktop");
  EXPECT_EQ(package.package_name, "lumivane");
}

TEST(AppContext, DefaultWindowIconIsAnOpaqueWordMarkOnWhite) {
  ASSERT_TRUE(context().default_window_icon.has_value());
  const WindowIcon& icon = *context().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 x 32 pixels of four bytes each gives 4096 bytes.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // The record refers to the compiled-in pixels; nothing is copied.
  EXPECT_EQ(icon.rgba.data(), default_window_icon().rgba.data());

  std::size_t translucent = 0;
  std::size_t marked = 0;
  std::size_t edge_not_white = 0;
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      // Pixels are stored row by row; pixel (x=1, y=2) starts at byte (2*32+1)*4 = 260, with red,
      // green, blue and alpha in that order.
      const std::uint8_t* pixel = &icon.rgba[(y * 32 + x) * 4];
      if (pixel[3] != 255) ++translucent;
      const bool white = pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
      if (!white) ++marked;
      // The outer ring is row 0, row 31, column 0 and column 31; any non-white pixel there counts.
      if (!white && (x == 0 || y == 0 || x == 31 || y == 31)) ++edge_not_white;
    }
  }
  EXPECT_EQ(translucent, 0u);
  // A white ground around the edge, and a mark drawn on it.
  EXPECT_EQ(edge_not_white, 0u);
  // More than a quarter of the 1024 pixels, that is more than 256, must be non-white.
  EXPECT_GT(marked, 1024u / 4);
}

TEST(AppContext, AccessRulesAreResolvedWithoutAnApplicationManifest) {
  const ResolvedAccess& access = context().access;
  EXPECT_FALSE(access.app_manifest_present);
  // The counts pin the resolved rule set: a changed permission set changes the 100 allowed
  // commands or the 13 manifests.
  EXPECT_EQ(access.rules.allowed_commands.size(), 100u);
  EXPECT_TRUE(access.rules.denied_commands.empty());
  EXPECT_TRUE(access.rules.command_scopes.empty());
  ASSERT_EQ(access.rules.global_scopes.size(), 1u);
  EXPECT_TRUE(access.rules.global_scopes.contains("opener"));
  EXPECT_EQ(access.manifests.size(), 13u);
  // No manifest for the application's own commands.
  for (const auto& [name, manifest] : access.manifests) {
    EXPECT_NE(name, "print_html");
    EXPECT_NE(name, "list_printers");
  }
  // The two application commands get no allow entry either, since no application manifest is
  // present.
  EXPECT_FALSE(access.rules.allowed_commands.contains("print_html"));
  EXPECT_FALSE(access.rules.allowed_commands.contains("list_printers"));
}

TEST(AppContext, NoApplicationIconNoGlobalScriptsAndTheEmbeddedFiles) {
  EXPECT_FALSE(context().app_icon.has_value());
  EXPECT_FALSE(context().global_scripts.has_value());
  // The context holds the address of the embedded file set passed in, not a copy, so lookups read
  // the same table.
  EXPECT_EQ(context().embedded_files, &embedded_start_page_files());
  ASSERT_NE(context().embedded_files, nullptr);
  // The start page must be found under its absolute path with a leading slash.
  EXPECT_TRUE(lookup_embedded_file(*context().embedded_files, "/index.html").has_value());
}

}  // namespace
}  // namespace lumivane::config
