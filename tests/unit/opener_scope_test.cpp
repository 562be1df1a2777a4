/*
 * Checks which addresses the opener's built-in global scope accepts. The allow list is taken from
 * the access rules and each address is matched as a wildcard pattern by opener_scope_allows, with
 * SCOPED_TRACE naming any address that fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/access_rules.hpp"
#include "services/opener.hpp"

namespace lumivane::services {
namespace {

// The opener's built-in scope, read as wildcard address patterns.
TEST(OpenerScope, AllowsOnlyTheBuiltInSchemes) {
  const config::AccessRules rules = config::build_access_rules();
  const config::ScopeLists* scope = config::global_scope(rules, "opener");
  // A null scope means the rules hold no global scope for the opener, so the test stops before
  // dereferencing it.
  ASSERT_NE(scope, nullptr);
  const nlohmann::json allow = scope->allow;
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"https://www.example.com/a?b=[1]#c", true},
      {"http://example.com", true},
      {"mailto:salon@example.com", true},
      {"tel:+4930123456", true},
      {"https://", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"HTTPS://example.com/", false},  // compared as written, case-sensitively
      {" https://example.com/", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(opener_scope_allows(allow, c.address), c.allowed);
  }
}

}  // namespace
}  // namespace lumivane::services
