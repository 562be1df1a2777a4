/*
 * Hands out this build's update feed and public key, and packs them with the install mode into the
 * updater's settings tree.
 */
#include "config/built_in_config.hpp"

#include "deployment.hpp"

namespace lumivane::config {

std::string_view update_feed_url() {
  return deployment::kUpdateFeedUrl;
}
std::string_view updater_public_key() {
  return deployment::kUpdaterPubkey;
}

nlohmann::json updater_settings() {
  return nlohmann::json{
      {"endpoints", nlohmann::json::array({std::string(update_feed_url())})},
      {"pubkey", std::string(updater_public_key())},
      {"windows", {{"installMode", std::string(UPDATER_INSTALL_MODE)}}},
  };
}

}  // namespace lumivane::config
