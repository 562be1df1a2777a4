/*
 * Turns the updater's JSON settings into UpdaterSettings, checking the members in a fixed order
 * and returning the first problem as an "Invalid updater settings: " error. Install modes map to
 * and from their names through one table used both ways.
 */
#include "services/updater/updater_settings.hpp"

#include <nlohmann/json.hpp>

#include <array>

namespace lumivane::services {
namespace {

// One table serves both directions; a new mode needs an entry here and the array's count raised.
constexpr std::array<std::pair<InstallMode, std::string_view>, 3> kModeNames = {{
    {InstallMode::kPassive, "passive"},
    {InstallMode::kQuiet, "quiet"},
    {InstallMode::kBasicUi, "basicUi"},
}};

Error settings_error(std::string text) {
  return make_error("Invalid updater settings: " + text);
}

// An absent key reads as false; a present value that is not a boolean, null included, is an error
// naming the key.
Result<bool> optional_flag(const nlohmann::json& settings, const char* key) {
  const auto it = settings.find(key);
  if (it == settings.end()) return false;
  if (!it->is_boolean()) return settings_error("\"" + std::string(key) + "\" is not a boolean");
  return it->get<bool>();
}

}  // namespace

std::string_view install_mode_name(InstallMode mode) {
  for (const auto& [value, name] : kModeNames) {
    if (value == mode) return name;
  }
  // Reached only for a value not in the table, which then prints as the default mode.
  return "passive";
}

// The match is exact and case-sensitive: "Passive" gives nullopt.
std::optional<InstallMode> install_mode_from_name(std::string_view name) {
  for (const auto& [value, mode_name] : kModeNames) {
    if (mode_name == name) return value;
  }
  return std::nullopt;
}

Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& settings) {
  if (!settings.is_object()) return settings_error("not a JSON object");
  UpdaterSettings parsed;

  const auto endpoints = settings.find("endpoints");
  // An empty array, two addresses or a non-string element are all refused with the same text.
  if (endpoints == settings.end() || !endpoints->is_array() || endpoints->size() != 1 ||
      !endpoints->front().is_string()) {
    return settings_error("\"endpoints\" must be an array of exactly one address");
  }
  parsed.endpoint = endpoints->front().get<std::string>();
  if (!parsed.endpoint.starts_with("https://")) {
    return settings_error("the endpoint does not use https");
  }

  const auto pubkey = settings.find("pubkey");
  // Only emptiness is checked here; Updater::create() refuses a key that does not decode.
  if (pubkey == settings.end() || !pubkey->is_string() ||
      pubkey->get_ref<const std::string&>().empty()) {
    return settings_error("\"pubkey\" must be a non-empty string");
  }
  parsed.pubkey = pubkey->get<std::string>();

  if (const auto windows = settings.find("windows"); windows != settings.end()) {
    if (!windows->is_object()) return settings_error("\"windows\" is not an object");
    if (const auto mode = windows->find("installMode"); mode != windows->end()) {
      // A non-string mode falls into the same error as an unknown name.
      const auto value = mode->is_string()
                             ? install_mode_from_name(mode->get_ref<const std::string&>())
                             : std::nullopt;
      if (!value) {
        return settings_error("\"installMode\" must be \"passive\", \"quiet\" or \"basicUi\"");
      }
      parsed.install_mode = *value;
    }
  }

  auto downgrades = optional_flag(settings, "allowDowngrades");
  if (!downgrades) return downgrades.take_error();
  parsed.allow_downgrades = *downgrades;

  // Each switch may be absent or false; true is refused, and a non-boolean fails in
  // optional_flag(). Keys not named here are never looked at.
  for (const char* key : {"dangerousAcceptInvalidCerts", "dangerousAcceptInvalidHostnames",
                          "dangerousInsecureTransportProtocol"}) {
    auto flag = optional_flag(settings, key);
    if (!flag) return flag.take_error();
    if (*flag) return settings_error("\"" + std::string(key) + "\" is not supported");
  }
  return parsed;
}

}  // namespace lumivane::services
