/*
 * Parses an address once, then maps its scheme and host to allow, cancel or open externally.
 * decide_navigation returns that decision as it is. allow_navigation turns it into a yes or no,
 * and hands the parsed, normalised href to the caller's opener in the external case. Both cancel
 * an address that fails to parse.
 */
#include "app/navigation_policy.hpp"

#include <string>

#include "config/web_address.hpp"
#include "deployment.hpp"
#include "shell/builtin_origin.hpp"

namespace lumivane::app {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool is_allowed_host(std::string_view host) {
  const std::string_view domain = deployment::kWebDomain;
  const std::string www_domain = "www." + std::string(domain);
  return host == "localhost" || host == shell::kBuiltinHost || host == domain ||
         host == www_domain || ends_with(host, deployment::kBackendSuffix);
}

NavigationDecision decide(const config::WebAddress& address) {
  // The preview check runs before the scheme check, so a preview host is cancelled whatever its
  // scheme.
  if (address.has_host() && address.host.find(deployment::kPreviewFragment) != std::string::npos) {
    return NavigationDecision::kCancel;
  }
  if (address.scheme != "https" && address.scheme != "http") return NavigationDecision::kAllow;
  if (!address.has_host()) return NavigationDecision::kAllow;
  if (!address.host_is_international && is_allowed_host(address.host)) {
    return NavigationDecision::kAllow;
  }
  // Only plain http to an unlisted host is refused outright; https is passed to the system's
  // browser.
  if (address.scheme == "http") return NavigationDecision::kCancel;
  return NavigationDecision::kOpenExternally;
}

}  // namespace

NavigationDecision decide_navigation(std::string_view address) {
  auto parsed = config::parse_web_address(address);
  if (!parsed) return NavigationDecision::kCancel;
  return decide(*parsed);
}

bool allow_navigation(std::string_view address,
                      const std::function<void(const std::string&)>& open_external) {
  auto parsed = config::parse_web_address(address);
  if (!parsed) return false;
  switch (decide(*parsed)) {
    case NavigationDecision::kAllow:
      return true;
    case NavigationDecision::kCancel:
      return false;
    case NavigationDecision::kOpenExternally:
      if (open_external) open_external(parsed->href);
      return false;
  }
  // Reached only for a value outside the enum, and it keeps every path returning.
  return false;
}

}  // namespace lumivane::app
