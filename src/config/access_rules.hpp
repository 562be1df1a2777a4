#pragma once
// The resolved access rules: which command a page may call, from which window
// and which origin. Built once at start and never changed; the command bridge
// asks them on every page call.
//
// Every allowed command may be called from the windows "main" and "print-*",
// by pages served from the built-in files (Local) and by pages of the hosted
// application over https on the product's web domain, with or without "www."
// (Remote). The application's own commands (print_html, list_printers) have no
// entry. The link opener carries a global scope of four URL patterns.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "config/label_pattern.hpp"
#include "config/url_pattern.hpp"
#include "config/web_address.hpp"
#include "deployment.hpp"

namespace lumivane::config {

// The hosted application's origins, as remote patterns: the www host, then the bare domain.
inline const std::array<std::string, 2> HOSTED_ORIGIN_PATTERNS = {
    "https://www." + std::string(deployment::kWebDomain) + "/*",
    "https://" + std::string(deployment::kWebDomain) + "/*"};

// A generic value tree, read by the plugin that owns the scope.
using ScopeValue = nlohmann::json;

struct ScopeLists {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

// A remote origin's pattern text and its compiled form, which every copy shares.
class RemotePattern {
 public:
  static Result<RemotePattern> compile(std::string text);

  const std::string& text() const { return text_; }
  const UrlPattern& pattern() const { return *compiled_; }
  bool matches(const WebAddress& address) const { return compiled_->matches(address); }

 private:
  RemotePattern(std::string text, std::shared_ptr<const UrlPattern> compiled)
      : text_(std::move(text)), compiled_(std::move(compiled)) {}

  std::string text_;
  std::shared_ptr<const UrlPattern> compiled_;
};

// Where a page call comes from: a local page (served from the built-in files)
// or a remote one, known by its address. The address is parsed once, here.
class CallOrigin {
 public:
  static CallOrigin local() { return CallOrigin(); }
  static CallOrigin remote(std::string address);

  bool is_local() const { return local_; }
  const std::string& address() const { return address_; }
  // The parsed address of a remote page; none when local or when it does not parse.
  const WebAddress* parsed() const { return parsed_ ? &*parsed_ : nullptr; }

 private:
  CallOrigin() = default;

  bool local_ = true;
  std::string address_;
  std::optional<WebAddress> parsed_;
};

// A context's origin: Local, or Remote with one pattern.
class OriginRule {
 public:
  static OriginRule local() { return OriginRule(); }
  static OriginRule remote(RemotePattern pattern);

  bool is_local() const { return !remote_; }
  const RemotePattern* remote_pattern() const { return remote_ ? &*remote_ : nullptr; }
  // Local matches local calls only; Remote matches remote calls whose address matches.
  bool matches(const CallOrigin& origin) const;

 private:
  OriginRule() = default;

  std::optional<RemotePattern> remote_;
};

// One way in which a command may be called.
struct CommandContext {
  std::optional<std::uint64_t> scope_index;
  OriginRule origin = OriginRule::local();
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
};

using AllowedCommands = std::map<std::string, std::vector<CommandContext>, std::less<>>;
using DeniedCommands = std::map<std::string, std::vector<CommandContext>, std::less<>>;
using CommandScopes = std::map<std::uint64_t, ScopeLists>;
using GlobalScopes = std::map<std::string, ScopeLists, std::less<>>;

// The four tables; the denied commands and the command scopes are empty here
// (no context carries a scope index) but belong to the rules' shape.
struct AccessRules {
  AllowedCommands allowed_commands;
  DeniedCommands denied_commands;
  CommandScopes command_scopes;
  GlobalScopes global_scopes;
};

// The program's access rules, every pattern compiled. A pattern that does not
// compile ends the process (the patterns are constants that compile).
AccessRules build_access_rules();

// The contexts (copies, in table order) through which `command` may be called
// from this window, web view and origin; none when it may not.
std::optional<std::vector<CommandContext>> check_command_access(const AccessRules& rules,
                                                                std::string_view command,
                                                                std::string_view window_label,
                                                                std::string_view webview_label,
                                                                const CallOrigin& origin);

// A plugin's global scope, or null.
const ScopeLists* global_scope(const AccessRules& rules, std::string_view plugin);

}  // namespace lumivane::config
