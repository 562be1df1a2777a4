/*
 * Builds the bridge's page script by putting the invoke key in place of its placeholder, and hands
 * out the relay script unchanged.
 */
#include "shell/bridge_script.hpp"

#include "page_scripts.hpp"

namespace lumivane::shell {

std::string bridge_page_script(std::string_view invoke_key) {
  std::string script(page_scripts::kBridge);
  static constexpr std::string_view kPlaceholder = "@INVOKE_KEY@";
  // Only the first placeholder is replaced; a script without one is returned as it is.
  if (auto at = script.find(kPlaceholder); at != std::string::npos) {
    script.replace(at, kPlaceholder.size(), invoke_key);
  }
  return script;
}

std::string_view bridge_relay_script() {
  return page_scripts::kBridgeRelay;
}

}  // namespace lumivane::shell
