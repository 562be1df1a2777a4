/*
 * Builds the fixed access table that the command bridge consults, and answers its queries.
 * build_access_rules gives every granted command three contexts (local, the www host, the bare
 * domain), each limited to the main window and the print windows. It also gives the link opener a
 * global scope of URL patterns. check_command_access first checks the denied table, then filters a
 * command's contexts by the call's origin and labels.
 */
#include "config/access_rules.hpp"

#include <utility>

#include "config/permission_manifests.hpp"
#include "config/window_labels.hpp"
#include "os/fatal_exit.hpp"

namespace lumivane::config {
namespace {

// The granted commands: the default permissions of the window shell's core
// groups and of the link opener, process control and the self-updater.
const std::vector<std::string>& granted_commands() {
  // The lambda builds the list on first use and it is kept for the program's life. C++ runs that
  // first initialization once even with concurrent callers, and every later call returns the same
  // vector.
  static const std::vector<std::string> commands = [] {
    std::vector<std::string> list = {
        "plugin:app|bundle_type",
        "plugin:app|identifier",
        "plugin:app|name",
        "plugin:app|register_listener",
        "plugin:app|remove_listener",
        "plugin:app|supports_multiple_windows",
        "plugin:app|" + std::string(kShellVersionCommand),
        "plugin:app|version",
        "plugin:event|emit",
        "plugin:event|emit_to",
        "plugin:event|listen",
        "plugin:event|unlisten",
        "plugin:image|from_bytes",
        "plugin:image|from_path",
        "plugin:image|new",
        "plugin:image|rgba",
        "plugin:image|size",
        "plugin:menu|append",
        "plugin:menu|create_default",
        "plugin:menu|get",
        "plugin:menu|insert",
        "plugin:menu|is_checked",
        "plugin:menu|is_enabled",
        "plugin:menu|items",
        "plugin:menu|new",
        "plugin:menu|popup",
        "plugin:menu|prepend",
        "plugin:menu|remove",
        "plugin:menu|remove_at",
        "plugin:menu|set_accelerator",
        "plugin:menu|set_as_app_menu",
        "plugin:menu|set_as_help_menu_for_nsapp",
        "plugin:menu|set_as_window_menu",
        "plugin:menu|set_as_windows_menu_for_nsapp",
        "plugin:menu|set_checked",
        "plugin:menu|set_enabled",
        "plugin:menu|set_icon",
        "plugin:menu|set_text",
        "plugin:menu|text",
        "plugin:opener|open_url",
        "plugin:opener|reveal_item_in_dir",
        "plugin:path|basename",
        "plugin:path|dirname",
        "plugin:path|extname",
        "plugin:path|is_absolute",
        "plugin:path|join",
        "plugin:path|normalize",
        "plugin:path|resolve",
        "plugin:path|resolve_directory",
        "plugin:process|exit",
        "plugin:process|restart",
        "plugin:resources|close",
        "plugin:tray|get_by_id",
        "plugin:tray|new",
        "plugin:tray|remove_by_id",
        "plugin:tray|set_icon",
        "plugin:tray|set_icon_as_template",
        "plugin:tray|set_icon_with_as_template",
        "plugin:tray|set_menu",
        "plugin:tray|set_show_menu_on_left_click",
        "plugin:tray|set_temp_dir_path",
        "plugin:tray|set_title",
        "plugin:tray|set_tooltip",
        "plugin:tray|set_visible",
        "plugin:updater|check",
        "plugin:updater|download",
        "plugin:updater|download_and_install",
        "plugin:updater|install",
        "plugin:webview|get_all_webviews",
        "plugin:webview|internal_toggle_devtools",
        "plugin:webview|webview_position",
        "plugin:webview|webview_size",
        "plugin:window|activity_name",
        "plugin:window|available_monitors",
        "plugin:window|current_monitor",
        "plugin:window|cursor_position",
        "plugin:window|get_all_windows",
        "plugin:window|inner_position",
        "plugin:window|inner_size",
        "plugin:window|internal_toggle_maximize",
        "plugin:window|is_always_on_top",
        "plugin:window|is_closable",
        "plugin:window|is_decorated",
        "plugin:window|is_enabled",
        "plugin:window|is_focused",
        "plugin:window|is_fullscreen",
        "plugin:window|is_maximizable",
        "plugin:window|is_maximized",
        "plugin:window|is_minimizable",
        "plugin:window|is_minimized",
        "plugin:window|is_resizable",
        "plugin:window|is_visible",
        "plugin:window|monitor_from_point",
        "plugin:window|outer_position",
        "plugin:window|outer_size",
        "plugin:window|primary_monitor",
        "plugin:window|scale_factor",
        "plugin:window|scene_identifier",
        "plugin:window|theme",
        "plugin:window|title",
    };
    return list;
  }();
  return commands;
}

// The link opener's allow list: the addresses its page commands may open.
constexpr std::array<std::string_view, 4> kOpenerUrlPatterns = {"mailto:*", "tel:*", "http://*",
                                                                "https://*"};

// A compile failure ends the process with the pattern's error text after an "access rules: "
// prefix, so callers receive a plain RemotePattern.
RemotePattern compile_or_die(const std::string& text) {
  auto pattern = RemotePattern::compile(text);
  if (!pattern) os::fatal_exit("access rules: " + pattern.error().text);
  return std::move(*pattern);
}

// Each call builds fresh patterns, so every context owns its own list. For a prefix of "print-", a
// window labelled "print-3" matches the second pattern and "settings" matches neither.
std::vector<LabelPattern> window_patterns() {
  std::vector<LabelPattern> patterns;
  // The main window and every print window, in this order.
  patterns.push_back(LabelPattern::compile(std::string(kMainWindowLabel)));
  patterns.push_back(LabelPattern::compile(std::string(kPrintWindowLabelPrefix) + "*"));
  return patterns;
}

// Contexts made here carry no scope index and no web view patterns; only their origin rule
// differs.
CommandContext make_context(OriginRule origin) {
  CommandContext context;
  context.origin = std::move(origin);
  context.windows = window_patterns();
  return context;
}

// A context admits the call when any web view pattern matches the web view label or any window
// pattern matches the window label. Contexts from make_context have no web view patterns, so for
// them the window label alone decides.
bool labels_match(const CommandContext& context, std::string_view window_label,
                  std::string_view webview_label) {
  for (const auto& pattern : context.webviews) {
    if (pattern.matches(webview_label)) return true;
  }
  for (const auto& pattern : context.windows) {
    if (pattern.matches(window_label)) return true;
  }
  return false;
}

}  // namespace

// The text is compiled before it is moved into the result, so the order of these two uses matters.
// A compile error passes through unchanged; on success the compiled pattern sits behind a shared
// pointer that every copy shares.
Result<RemotePattern> RemotePattern::compile(std::string text) {
  auto compiled = UrlPattern::compile(text);
  if (!compiled) return compiled.take_error();
  return RemotePattern(std::move(text),
                       std::make_shared<const UrlPattern>(std::move(compiled).value()));
}

// A remote origin keeps its address text even when it does not parse; parsed_ then stays empty and
// no remote rule matches it. Parsing must run before the address is moved into the origin.
CallOrigin CallOrigin::remote(std::string address) {
  CallOrigin origin;
  origin.local_ = false;
  if (auto parsed = parse_web_address(address)) origin.parsed_ = std::move(parsed).value();
  origin.address_ = std::move(address);
  return origin;
}

OriginRule OriginRule::remote(RemotePattern pattern) {
  OriginRule rule;
  rule.remote_ = std::move(pattern);
  return rule;
}

// A local rule with a local call gives true, and a remote rule with a local call gives false. A
// remote rule with a remote call whose address did not parse gives false without consulting the
// pattern.
bool OriginRule::matches(const CallOrigin& origin) const {
  if (!remote_) return origin.is_local();
  if (origin.is_local()) return false;
  const WebAddress* address = origin.parsed();
  return address != nullptr && remote_->matches(*address);
}

AccessRules build_access_rules() {
  // Each pattern is compiled once; the contexts share it.
  const RemotePattern www_host = compile_or_die(HOSTED_ORIGIN_PATTERNS[0]);
  const RemotePattern bare_host = compile_or_die(HOSTED_ORIGIN_PATTERNS[1]);
  AccessRules rules;
  // Every command gets the same three contexts in this order: local, www host, bare domain.
  // check_command_access returns admitted contexts in that order. emplace keeps the first entry if
  // a command name were repeated.
  for (const auto& command : granted_commands()) {
    std::vector<CommandContext> contexts;
    contexts.push_back(make_context(OriginRule::local()));
    contexts.push_back(make_context(OriginRule::remote(www_host)));
    contexts.push_back(make_context(OriginRule::remote(bare_host)));
    rules.allowed_commands.emplace(command, std::move(contexts));
  }
  ScopeLists opener;
  for (std::string_view url : kOpenerUrlPatterns) {
    opener.allow.push_back(ScopeValue{{"url", std::string(url)}});
  }
  rules.global_scopes.emplace("opener", std::move(opener));
  return rules;
}

std::optional<std::vector<CommandContext>> check_command_access(const AccessRules& rules,
                                                                std::string_view command,
                                                                std::string_view window_label,
                                                                std::string_view webview_label,
                                                                const CallOrigin& origin) {
  // A denied entry rules the command out before the allowed table is consulted. The transparent
  // comparator lets a string_view be looked up without building a string.
  if (rules.denied_commands.find(command) != rules.denied_commands.end()) return std::nullopt;
  const auto found = rules.allowed_commands.find(command);
  if (found == rules.allowed_commands.end()) return std::nullopt;
  // Admitted contexts are copied out in table order. A local call from window "main" admits only
  // the first (local) context; the same call from a window that matches no pattern admits none and
  // yields nothing.
  std::vector<CommandContext> admitting;
  for (const auto& context : found->second) {
    if (context.origin.matches(origin) && labels_match(context, window_label, webview_label)) {
      admitting.push_back(context);
    }
  }
  // An empty result is reported as nothing, so a present optional always holds at least one
  // context.
  if (admitting.empty()) return std::nullopt;
  return admitting;
}

// The pointer refers into the rules' map and stays valid only while those rules exist and the map
// is unchanged.
const ScopeLists* global_scope(const AccessRules& rules, std::string_view plugin) {
  const auto found = rules.global_scopes.find(plugin);
  return found == rules.global_scopes.end() ? nullptr : &found->second;
}

}  // namespace lumivane::config
