#pragma once
// The self-updater's settings, read from the "updater" entry of the plugin
// settings: {"endpoints": ["https://..."], "pubkey": "<base64 of the minisign
// public-key file>", "windows": {"installMode": "passive"}}.

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lumivane::services {

// How much of the installer's interface the user sees.
enum class InstallMode { kPassive, kQuiet, kBasicUi };

// "passive", "quiet", "basicUi".
std::string_view install_mode_name(InstallMode mode);
std::optional<InstallMode> install_mode_from_name(std::string_view name);

struct UpdaterSettings {
  std::string endpoint;  // the one feed address, https
  std::string pubkey;    // base64 of the whole minisign public-key file text
  InstallMode install_mode = InstallMode::kPassive;
  // With it on, any version other than the running one is offered.
  bool allow_downgrades = false;
};

// Requires exactly one https endpoint and a pubkey string; "windows" and its
// "installMode" may be left out ("passive"). The switches that would weaken
// transport security must be absent or false.
Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& settings);

}  // namespace lumivane::services
