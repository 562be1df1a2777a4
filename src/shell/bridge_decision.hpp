#pragma once
// The command bridge's decision on one page call, before anything runs:
// 1. the access rules are asked for the command, the calling page's origin and
//    the window and web-view labels;
// 2. a command whose text begins with "plugin:" belongs to the window shell or
//    one of its plugins; any other is an application command;
// 3. an application command from a local page goes to the application's
//    dispatcher without an access check, as long as the program declares no
//    permission manifest of its own;
// 4. every other call is rejected with "Command <name> not allowed by ACL"
//    unless the access rules admitted it;
// 5. an admitted call runs with the admitting contexts attached.
// This shell has no command that is exempt from step 4.
//
// A page is local when it was served from the built-in origin
// (lumivane://localhost): scheme and host equal, in any letter case, port and
// path free. Every other page is remote: http(s) pages, file pages of the print
// windows, about:blank, and addresses that do not parse.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/access_rules.hpp"

namespace lumivane::shell {

struct BridgeDecision {
  enum class Kind { kDispatchApplication, kRunPlugin, kReject };

  Kind kind = Kind::kReject;
  // The admitting contexts: always present for kRunPlugin; for
  // kDispatchApplication present only when the access rules admitted the call.
  std::optional<std::vector<config::CommandContext>> contexts;
  // The page's rejection text, for kReject.
  std::string rejection;
};

bool is_local_page(std::string_view address);

// Local for a page of the built-in origin, otherwise Remote with the address.
config::CallOrigin classify_page(std::string_view address);

BridgeDecision decide_bridge_call(const config::AccessRules& rules, bool app_manifest_present,
                                  std::string_view command, const config::CallOrigin& origin,
                                  std::string_view window_label, std::string_view webview_label);

// The same, for a page known by the address it committed to, in the window
// `label`. Each window of this shell has exactly one web view, and the web view
// carries its window's label, so the access rules get `label` as both.
BridgeDecision decide_page_call(const config::AccessRules& rules, bool app_manifest_present,
                                std::string_view command, std::string_view page_address,
                                std::string_view label);

// "Command <name> not allowed by ACL"
std::string command_not_allowed_text(std::string_view command);
// "Command <name> not found": the bridge's answer when the dispatcher declines a call.
std::string command_not_found_text(std::string_view command);

}  // namespace lumivane::shell
