/*
 * Builds the permission manifests from a static table of thirteen sources, one manifest per source
 * identifier. For each source command, the manifest gets an allow permission and a deny
 * permission, named after the command with underscores turned into hyphens. The opener source also
 * gets a URL scope permission. Each source's default members are copied unchanged into a set named
 * "default". Compile-time checks tie the shell version command's allow permission, which the table
 * spells out by hand, to the command name it must match.
 */
#include "config/permission_manifests.hpp"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace lumivane::config {
namespace {

using Names = std::vector<std::string_view>;

// The allow permission of the shell's version command, as its default
// permission lists it; the check below keeps it in step with the command's name.
constexpr std::string_view kAllowShellVersion = "allow-toolkit-version";

// Returns true only when permission equals "allow-" followed by command with each "_" read as "-".
// For example, "allow-toolkit-version" against "toolkit_version" leaves "toolkit-version" after
// the prefix, both are 15 characters long, and every character matches. The function is constexpr
// so the static_assert below can call it.
constexpr bool is_allow_permission_of(std::string_view permission, std::string_view command) {
  constexpr std::string_view kAllow = "allow-";
  // substr from position 0 never throws, so a permission shorter than the prefix just compares
  // unequal.
  if (permission.substr(0, kAllow.size()) != kAllow) return false;
  permission.remove_prefix(kAllow.size());
  // The length check comes before the loop so that permission[i] stays in range for every i.
  if (permission.size() != command.size()) return false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (permission[i] != (command[i] == '_' ? '-' : command[i])) return false;
  }
  return true;
}
// Renaming kShellVersionCommand without updating kAllowShellVersion stops the build, because the
// default member list uses the hand-written name rather than one derived from the command.
static_assert(is_allow_permission_of(kAllowShellVersion, kShellVersionCommand));
// The command keeps its place in the app group's order.
static_assert(std::string_view("supports_multiple_windows") < kShellVersionCommand &&
              kShellVersionCommand < std::string_view("version"));

// One manifest's input. Each entry in commands becomes an allow/deny pair, and default_members is
// copied as written into the default set without being checked against the generated permissions.
struct ManifestSource {
  std::string_view identifier;
  Names commands;
  Names default_members;
};

// The commands of each manifest, in the order of their permissions, and the
// members of its default permission, in their stored order.
const std::array<ManifestSource, 13>& manifest_sources() {
  // The function-local static is built once, on the first call, and all thirteen array slots are
  // filled by the initializer. The strings are literals or constants, so the views stay valid for
  // the life of the program.
  static const std::array<ManifestSource, 13> sources = {{
      {"core",
       {},
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
        "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
        "core:tray:default"}},
      {"core:app",
       {"app_hide", "app_show", "bundle_type", "default_window_icon",
        "fetch_data_store_identifiers", "identifier", "name", "register_listener",
        "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
        "supports_multiple_windows", kShellVersionCommand, "version"},
       {"allow-version", "allow-name", kAllowShellVersion, "allow-identifier", "allow-bundle-type",
        "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"}},
      {"core:event",
       {"emit", "emit_to", "listen", "unlisten"},
       {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:image",
       {"from_bytes", "from_path", "new", "rgba", "size"},
       {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
      {"core:menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"},
       {"allow-new",
        "allow-append",
        "allow-prepend",
        "allow-insert",
        "allow-remove",
        "allow-remove-at",
        "allow-items",
        "allow-get",
        "allow-popup",
        "allow-create-default",
        "allow-set-as-app-menu",
        "allow-set-as-window-menu",
        "allow-text",
        "allow-set-text",
        "allow-is-enabled",
        "allow-set-enabled",
        "allow-set-accelerator",
        "allow-set-as-windows-menu-for-nsapp",
        "allow-set-as-help-menu-for-nsapp",
        "allow-is-checked",
        "allow-set-checked",
        "allow-set-icon"}},
      {"core:path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"},
       {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
        "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}},
      {"core:resources", {"close"}, {"allow-close"}},
      {"core:tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"},
       {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
        "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
        "allow-set-icon-as-template", "allow-set-icon-with-as-template",
        "allow-set-show-menu-on-left-click"}},
      {"core:webview",
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
        "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
        "set_webview_background_color", "set_webview_focus", "set_webview_position",
        "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
        "webview_show", "webview_size"},
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
      {"core:window",
       {"activity_name",
        "available_monitors",
        "center",
        "close",
        "create",
        "current_monitor",
        "cursor_position",
        "destroy",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "maximize",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "request_user_attention",
        "scale_factor",
        "scene_identifier",
        "set_always_on_bottom",
        "set_always_on_top",
        "set_background_color",
        "set_badge_count",
        "set_badge_label",
        "set_closable",
        "set_content_protected",
        "set_cursor_grab",
        "set_cursor_icon",
        "set_cursor_position",
        "set_cursor_visible",
        "set_decorations",
        "set_effects",
        "set_enabled",
        "set_focus",
        "set_focusable",
        "set_fullscreen",
        "set_icon",
        "set_ignore_cursor_events",
        "set_max_size",
        "set_maximizable",
        "set_min_size",
        "set_minimizable",
        "set_overlay_icon",
        "set_position",
        "set_progress_bar",
        "set_resizable",
        "set_shadow",
        "set_simple_fullscreen",
        "set_size",
        "set_size_constraints",
        "set_skip_taskbar",
        "set_theme",
        "set_title",
        "set_title_bar_style",
        "set_visible_on_all_workspaces",
        "show",
        "start_dragging",
        "start_resize_dragging",
        "theme",
        "title",
        "toggle_maximize",
        "unmaximize",
        "unminimize"},
       {"allow-get-all-windows",    "allow-scale-factor",
        "allow-inner-position",     "allow-outer-position",
        "allow-inner-size",         "allow-outer-size",
        "allow-is-fullscreen",      "allow-is-minimized",
        "allow-is-maximized",       "allow-is-focused",
        "allow-is-decorated",       "allow-is-resizable",
        "allow-is-maximizable",     "allow-is-minimizable",
        "allow-is-closable",        "allow-is-visible",
        "allow-is-enabled",         "allow-title",
        "allow-current-monitor",    "allow-primary-monitor",
        "allow-monitor-from-point", "allow-available-monitors",
        "allow-cursor-position",    "allow-theme",
        "allow-is-always-on-top",   "allow-activity-name",
        "allow-scene-identifier",   "allow-internal-toggle-maximize"}},
      {"opener",
       {"open_path", "open_url", "reveal_item_in_dir"},
       {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
      {"process", {"exit", "restart"}, {"allow-exit", "allow-restart"}},
      {"updater",
       {"check", "download", "download_and_install", "install"},
       {"allow-check", "allow-download", "allow-install", "allow-download-and-install"}},
  }};
  // Callers get a reference to the single static array, never a copy.
  return sources;
}

// The link opener's URL scope: the addresses its page commands may open.
constexpr std::array<std::string_view, 4> kDefaultUrls = {"mailto:*", "tel:*", "http://*",
                                                          "https://*"};

// Applies the same underscore-to-hyphen mapping that is_allow_permission_of checks, so the
// static_assert tests the names this builds. For example, "remove_at" gives "remove-at".
std::string permission_suffix(std::string_view command) {
  std::string suffix(command);
  for (char& c : suffix) {
    if (c == '_') c = '-';
  }
  return suffix;
}

// The key is copied out before the permission is moved, so it does not depend on a moved-from
// object. map::emplace keeps the first entry for a key, so a later permission with the same
// identifier is dropped without an error.
void add_permission(PermissionManifest& manifest, Permission permission) {
  std::string key = permission.identifier;
  manifest.permissions.emplace(std::move(key), std::move(permission));
}

}  // namespace

// The output map orders manifests and permissions by identifier, so the order of the table entries
// does not affect the result. plugin_value and permission_sets are left empty, and every
// permission's version, description and platforms stay unset.
PermissionManifests build_permission_manifests() {
  PermissionManifests manifests;
  for (const auto& source : manifest_sources()) {
    PermissionManifest manifest;
    // For example, "emit_to" yields "allow-emit-to", which allows emit_to, and "deny-emit-to",
    // which denies it. The command text itself keeps its underscores.
    for (std::string_view command : source.commands) {
      const std::string suffix = permission_suffix(command);
      Permission allow;
      allow.identifier = "allow-" + suffix;
      allow.allowed_commands.emplace_back(command);
      add_permission(manifest, std::move(allow));
      Permission deny;
      deny.identifier = "deny-" + suffix;
      deny.denied_commands.emplace_back(command);
      add_permission(manifest, std::move(deny));
    }
    // Only the opener source gets this extra permission. It is added after the command
    // permissions, so a command whose allow name clashed with it would win through
    // add_permission's keep-first rule.
    if (source.identifier == "opener") {
      Permission urls;
      urls.identifier = "allow-default-urls";
      // emplace() engages the optional with an empty vector, which push_back then fills.
      urls.allowed_scope.emplace();
      for (std::string_view url : kDefaultUrls) {
        // Each scope entry is a JSON object with a single "url" key holding one pattern, which
        // gives four entries for the four patterns.
        urls.allowed_scope->push_back(nlohmann::json{{"url", std::string(url)}});
      }
      add_permission(manifest, std::move(urls));
    }
    // The default set's description is left empty, and its members keep the order given in the
    // table.
    PermissionSet defaults;
    defaults.identifier = "default";
    for (std::string_view member : source.default_members) defaults.members.emplace_back(member);
    manifest.default_permission = std::move(defaults);
    // The source identifiers are all distinct, so no manifest is lost to emplace's keep-first
    // rule.
    manifests.emplace(std::string(source.identifier), std::move(manifest));
  }
  return manifests;
}

}  // namespace lumivane::config
