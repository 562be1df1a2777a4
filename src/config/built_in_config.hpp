#pragma once
// The configuration compiled into the program.

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::config {

inline constexpr std::string_view PRODUCT_NAME = "Lumivane";
inline constexpr std::string_view APP_IDENTIFIER = "com.lumivane.desktop";
inline constexpr std::string_view FRONTEND_DIR = "../ui";
inline constexpr std::string_view UPDATER_INSTALL_MODE = "passive";
inline constexpr std::string_view BUNDLE_ICONS[] = {"icons/32x32.png", "icons/128x128.png",
                                                    "icons/128x128@2x.png", "icons/icon.ico"};

// The compiled-in settings. The executable's name, the front-end folder and the
// bundle icons are packaging facts that nothing reads at run time; they are
// kept as part of the configuration the program is built from.
struct BuiltInConfig {
  // Identity.
  std::string product_name;
  std::string main_binary_name;
  std::string identifier;
  // Front end: where the built-in files were taken from when the program was built.
  std::string frontend_dir;
  // Packaging.
  std::vector<std::string> bundle_icons;
  // Settings of the platform services, by service name.
  std::map<std::string, nlohmann::json, std::less<>> plugins;
};

// The feed address and the release public key of this build.
std::string_view update_feed_url();
std::string_view updater_public_key();

// {"endpoints": [feed], "pubkey": key, "windows": {"installMode": "passive"}}
nlohmann::json updater_settings();

}  // namespace lumivane::config
