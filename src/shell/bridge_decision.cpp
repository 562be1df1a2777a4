/*
 * Classifies the calling page as local or remote and turns the access rules' answer into one of
 * three outcomes for a bridge call, along with the rejection texts pages receive. decide_page_call
 * classifies a page address and defers to decide_bridge_call.
 */
#include "shell/bridge_decision.hpp"

#include <utility>

#include "config/web_address.hpp"
#include "shell/builtin_origin.hpp"
#include "shell/plugin_command.hpp"

namespace lumivane::shell {

bool is_local_page(std::string_view address) {
  auto parsed = config::parse_web_address(address);
  // An address that does not parse is remote.
  return parsed && parsed->scheme == kBuiltinScheme && parsed->host == kBuiltinHost;
}

config::CallOrigin classify_page(std::string_view address) {
  if (is_local_page(address)) return config::CallOrigin::local();
  return config::CallOrigin::remote(std::string(address));
}

BridgeDecision decide_bridge_call(const config::AccessRules& rules, bool app_manifest_present,
                                  std::string_view command, const config::CallOrigin& origin,
                                  std::string_view window_label, std::string_view webview_label) {
  BridgeDecision decision;
  // The rules are asked even for calls that skip the check, so an application call that the rules
  // also admit carries its contexts.
  decision.contexts =
      config::check_command_access(rules, command, window_label, webview_label, origin);
  const bool plugin = is_plugin_command(command);
  // A non-plugin command from the built-in origin with no manifest is dispatched even when
  // contexts is empty; a plugin command from the same page still needs admission.
  if (!plugin && origin.is_local() && !app_manifest_present) {
    decision.kind = BridgeDecision::Kind::kDispatchApplication;
    return decision;
  }
  if (!decision.contexts) {
    decision.kind = BridgeDecision::Kind::kReject;
    decision.rejection = command_not_allowed_text(command);
    return decision;
  }
  // Reached only with admitting contexts, so kRunPlugin always carries them.
  decision.kind =
      plugin ? BridgeDecision::Kind::kRunPlugin : BridgeDecision::Kind::kDispatchApplication;
  return decision;
}

BridgeDecision decide_page_call(const config::AccessRules& rules, bool app_manifest_present,
                                std::string_view command, std::string_view page_address,
                                std::string_view label) {
  return decide_bridge_call(rules, app_manifest_present, command, classify_page(page_address),
                            label, label);
}

std::string command_not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string command_not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

}  // namespace lumivane::shell
