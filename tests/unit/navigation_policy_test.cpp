#include "app/navigation_policy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "deployment.hpp"

namespace lumivane::app {
namespace {

// Writes the deployment values in place of "{D}" (web domain), "{S}" (back-end
// suffix, with its leading dot), "{B}" (the back-end domain: the suffix without
// its dot) and "{P}" (preview fragment).
std::string expand(std::string text) {
  const std::string suffix = deployment::kBackendSuffix;
  const std::pair<std::string, std::string> values[] = {{"{D}", deployment::kWebDomain},
                                                        {"{S}", suffix},
                                                        {"{B}", suffix.substr(1)},
                                                        {"{P}", deployment::kPreviewFragment}};
  for (const auto& [name, value] : values) {
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) {
      text.replace(at, name.size(), value);
    }
  }
  return text;
}

TEST(NavigationPolicy, Table) {
  using D = NavigationDecision;
  struct Case {
    const char* address;
    NavigationDecision decision;
    const char* opened;  // what the system's browser is given, for kOpenExternally
  };
  const std::vector<Case> cases = {
      // The hosted application, by https and http, on the www host and the bare domain.
      {"https://www.{D}/auth?lang=fr&mode=login", D::kAllow, ""},
      {"https://{D}/anything", D::kAllow, ""},
      {"http://{D}/anything", D::kAllow, ""},
      {"http://www.{D}/", D::kAllow, ""},
      // Other subdomains of the product domain belong in the browser.
      {"https://help.{D}/article?id=3#top", D::kOpenExternally,
       "https://help.{D}/article?id=3#top"},
      {"http://help.{D}/", D::kCancel, ""},
      // Other sites: https to the browser, http nowhere.
      {"https://example.com/page?q=1#f", D::kOpenExternally, "https://example.com/page?q=1#f"},
      {"http://example.com/", D::kCancel, ""},
      // Previews of the web-app builder are refused, even on allowed hosts.
      {"https://my-app-{P}.example.com/", D::kCancel, ""},
      {"https://{P}.{D}/", D::kCancel, ""},
      {"https://x.{P}{S}/", D::kCancel, ""},
      {"https://MY-{P}.example.com/", D::kCancel, ""},
      {"mailto:{P}@example.com", D::kAllow, ""},
      // localhost on any port; the back-end's subdomains but not the bare suffix.
      {"http://localhost:1420/", D::kAllow, ""},
      {"https://localhost:8443/x", D::kAllow, ""},
      {"https://api{S}/v1", D::kAllow, ""},
      {"http://releases{S}/latest.json", D::kAllow, ""},
      {"https://{B}/", D::kOpenExternally, "https://{B}/"},
      // Schemes other than http(s) are the web view's.
      {"mailto:someone@example.com", D::kAllow, ""},
      {"tel:+33123456789", D::kAllow, ""},
      {"about:blank", D::kAllow, ""},
      {"data:text/html,hello", D::kAllow, ""},
      {"blob:https://www.{D}/8c2b7f0e", D::kAllow, ""},
      {"file:///tmp/page.html", D::kAllow, ""},
      {"lumivane://localhost/index.html?lang=pt", D::kAllow, ""},
      // User info, letter case, trailing dot, international names, ports.
      {"https://user:pw@www.{D}/", D::kAllow, ""},
      {"https://www.{D}@evil.com/", D::kOpenExternally, "https://www.{D}@evil.com/"},
      {"HTTPS://WWW.{D}/Auth", D::kAllow, ""},
      {"HTTPS://EXAMPLE.com/A", D::kOpenExternally, "https://example.com/A"},
      {"https://www.{D}./", D::kOpenExternally, "https://www.{D}./"},
      {"http://www.{D}./", D::kCancel, ""},
      {"https://b%C3%BCcher.example/", D::kOpenExternally, "https://b%C3%BCcher.example/"},
      {"https://xn--bcher-kva.example/", D::kOpenExternally, "https://xn--bcher-kva.example/"},
      {"https://b\xC3\xBC"
       "cher.example/",
       D::kCancel, ""},
      {"https://www.{D}:8443/", D::kAllow, ""},
      {"https://example.com:443/x", D::kOpenExternally, "https://example.com/x"},
      {"https://example.com", D::kOpenExternally, "https://example.com/"},
      {"https://example.com:8443/a/../b", D::kOpenExternally, "https://example.com:8443/b"},
      // Hosts that merely end in the product's names.
      {"https://evil{D}/", D::kOpenExternally, "https://evil{D}/"},
      {"http://evil{D}/", D::kCancel, ""},
      {"https://{D}.evil.com/", D::kOpenExternally, "https://{D}.evil.com/"},
      // Addresses a browser reads differently, or not at all, are cancelled.
      {"", D::kCancel, ""},
      {"not an address", D::kCancel, ""},
      {"https://", D::kCancel, ""},
      {"https:evil.com", D::kCancel, ""},
      {"https:///evil.com", D::kCancel, ""},
      {"https://www.{D}\\@evil.com/", D::kCancel, ""},
      {"https://example.com:99999/", D::kCancel, ""},
      // Characters browsers leave unescaped after the host.
      {"https://www.{D}/search?q=a|b&f[x]=1", D::kAllow, ""},
      {"https://example.com/a|b", D::kOpenExternally, "https://example.com/a%7Cb"},
  };
  for (const auto& c : cases) {
    const std::string address = expand(c.address);
    SCOPED_TRACE(address);
    EXPECT_EQ(decide_navigation(address), c.decision);
    std::vector<std::string> opened;
    const bool allowed =
        allow_navigation(address, [&](const std::string& text) { opened.push_back(text); });
    EXPECT_EQ(allowed, c.decision == D::kAllow);
    if (c.decision == D::kOpenExternally) {
      EXPECT_EQ(opened, std::vector<std::string>{expand(c.opened)});
    } else {
      EXPECT_TRUE(opened.empty());
    }
  }
}

}  // namespace
}  // namespace lumivane::app
