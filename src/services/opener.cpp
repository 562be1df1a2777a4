/*
 * Serves two page commands through the system's default handler. "open_url" opens an address only
 * when it matches one of the opener's global allow-list "url" patterns. "reveal_item_in_dir" opens
 * the folder that holds an existing absolute path. initialize keeps the app's access rules, and
 * handle_command reads the scope from them on each open_url. Each outcome becomes a resolve or
 * reject reply.
 */
#include "services/opener.hpp"

#include <filesystem>

#include "base/wildcard_pattern.hpp"
#include "os/default_handler.hpp"
#include "page_scripts.hpp"
#include "shell/command_args.hpp"
#include "shell/not_offered.hpp"
#include "shell/shell.hpp"

namespace lumivane::services {

bool opener_scope_allows(const nlohmann::json& allow_entries, const std::string& address) {
  if (!allow_entries.is_array()) return false;
  for (const auto& entry : allow_entries) {
    // Entries that are not objects, or that have no string "url", are skipped; the first matching
    // pattern allows the address.
    if (!entry.is_object()) continue;
    auto url = entry.find("url");
    if (url != entry.end() && url->is_string() &&
        WildcardPattern::compile(url->get<std::string>()).matches(address)) {
      return true;
    }
  }
  return false;
}

Result<void> Opener::initialize(const shell::AppHandle& app, const nlohmann::json&) {
  // Until this runs, rules_ is null, the allow list stays empty and every open_url is rejected.
  rules_ = &app.context().access.rules;
  return success();
}

std::vector<std::string> Opener::page_scripts() const {
  return {std::string(page_scripts::kOpenerLinks)};
}

Result<void> Opener::open_url(const std::string& address) const {
  return os::open_with_default_handler(address);
}

Result<void> Opener::reveal_item_in_dir(const std::string& path) const {
  std::filesystem::path item(path);
  if (!item.is_absolute()) return make_error("the path must be absolute: " + path);
  std::error_code error;
  if (!std::filesystem::exists(item, error)) return make_error("no such file or folder: " + path);
  // Opens the parent folder, not the item itself; e.g. /a/b.txt opens /a.
  return os::open_with_default_handler(item.parent_path().string());
}

void Opener::handle_command(std::string_view command, shell::PageCall call) {
  if (command == "open_url") {
    auto url = shell::read_string_arg(call, "url");
    if (!url) return call.reply.reject(url.error().text);
    const config::ScopeLists* scope = rules_ ? config::global_scope(*rules_, "opener") : nullptr;
    nlohmann::json allow = nlohmann::json::array();
    if (scope) {
      for (const auto& value : scope->allow) allow.push_back(value);
    }
    if (!opener_scope_allows(allow, *url)) {
      return call.reply.reject("Not allowed to open url " + *url);
    }
    auto opened = open_url(*url);
    return opened ? call.reply.resolve("null") : call.reply.reject(opened.error().text);
  }
  if (command == "reveal_item_in_dir") {
    auto path = shell::read_string_arg(call, "path");
    if (!path) return call.reply.reject(path.error().text);
    auto shown = reveal_item_in_dir(*path);
    return shown ? call.reply.resolve("null") : call.reply.reject(shown.error().text);
  }
  // Any other command is answered with a rejection naming this service.
  shell::reject_not_offered(call.reply, name(), command);
}

}  // namespace lumivane::services
