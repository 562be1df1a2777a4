// Fuzz target: address parsing, page classification and the navigation
// decision, on any byte string. Besides looking for crashes and undefined
// behaviour it checks the properties the program relies on:
// - an address that does not parse is cancelled and opens nothing;
// - normalising is idempotent and does not change the decision;
// - an allowed http(s) navigation is on one of the program's own hosts and
//   never on a preview host; only https addresses are opened externally, and
//   in their normalised form;
// - only pages of the built-in origin are local, so only they reach the
//   application's commands; a remote page is admitted to a plugin command only
//   over https on the product's web domain, on the default port.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/navigation_policy.hpp"
#include "config/access_rules.hpp"
#include "config/web_address.hpp"
#include "deployment.hpp"
#include "shell/bridge_decision.hpp"
#include "shell/builtin_origin.hpp"

namespace {

using lumivane::app::NavigationDecision;

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool is_own_host(std::string_view host) {
  const std::string domain = lumivane::deployment::kWebDomain;
  return host == "localhost" || host == lumivane::shell::kBuiltinHost || host == domain ||
         host == "www." + domain || ends_with(host, lumivane::deployment::kBackendSuffix);
}

void check_navigation(std::string_view text) {
  const auto parsed = lumivane::config::parse_web_address(text);
  const NavigationDecision decision = lumivane::app::decide_navigation(text);
  std::vector<std::string> opened;
  const bool allowed = lumivane::app::allow_navigation(
      text, [&](const std::string& address) { opened.push_back(address); });
  check(allowed == (decision == NavigationDecision::kAllow), "allow_navigation agrees");
  check(opened.size() == (decision == NavigationDecision::kOpenExternally ? 1u : 0u),
        "opened once exactly when opened externally");
  if (!parsed) {
    check(decision == NavigationDecision::kCancel, "unparsable addresses are cancelled");
    return;
  }
  const auto again = lumivane::config::parse_web_address(parsed->href);
  check(static_cast<bool>(again), "the normalised text parses");
  check(again->href == parsed->href, "normalising is idempotent");
  check(
      again->scheme == parsed->scheme && again->host == parsed->host && again->port == parsed->port,
      "normalising keeps scheme, host and port");
  check(lumivane::app::decide_navigation(parsed->href) == decision,
        "the normalised text is decided alike");
  const bool web = parsed->scheme == "http" || parsed->scheme == "https";
  if (decision == NavigationDecision::kAllow && web) {
    check(is_own_host(parsed->host) && !parsed->host_is_international, "allowed hosts are own");
  }
  if (decision == NavigationDecision::kAllow && parsed->has_host()) {
    check(parsed->host.find(lumivane::deployment::kPreviewFragment) == std::string::npos,
          "previews are never allowed");
  }
  if (decision == NavigationDecision::kOpenExternally) {
    check(parsed->scheme == "https", "only https opens externally");
    check(opened[0] == parsed->href, "the browser gets the normalised address");
  }
}

void check_bridge(std::string_view text) {
  static const lumivane::config::AccessRules rules = lumivane::config::build_access_rules();
  const auto parsed = lumivane::config::parse_web_address(text);
  const bool local = lumivane::shell::is_local_page(text);
  if (local) {
    check(parsed && parsed->scheme == lumivane::shell::kBuiltinScheme &&
              parsed->host == lumivane::shell::kBuiltinHost,
          "local pages are on the built-in origin");
  }
  using Kind = lumivane::shell::BridgeDecision::Kind;
  const auto print = lumivane::shell::decide_page_call(rules, false, "print_html", text, "main");
  check((print.kind == Kind::kDispatchApplication) == local,
        "application commands reach the dispatcher from local pages only");
  const auto title =
      lumivane::shell::decide_page_call(rules, false, "plugin:window|title", text, "main");
  if (title.kind == Kind::kRunPlugin && !local) {
    const std::string domain = lumivane::deployment::kWebDomain;
    check(parsed && parsed->scheme == "https" &&
              (parsed->host == domain || parsed->host == "www." + domain) && parsed->port.empty(),
          "remote pages are admitted on the hosted origins only");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_navigation(text);
  check_bridge(text);
  return 0;
}
