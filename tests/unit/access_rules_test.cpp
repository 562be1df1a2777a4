/*
 * Tests the built access rules and the label matcher: the command table's size and shape, the
 * compiled remote patterns shared across commands, the opener's global scope, how
 * check_command_access weighs window labels, web-view labels and denials, and that LabelPattern
 * matches as fnmatch does with no flags. Where fnmatch.h exists each label case is checked against
 * both, so the table also checks that its own expected results are right.
 */
#include "config/access_rules.hpp"

#include <gtest/gtest.h>

#if __has_include(<fnmatch.h>)
#include <fnmatch.h>
#endif

#include <string>
#include <vector>

#include "deployment.hpp"

namespace lumivane::config {
namespace {

// Turns patterns back into their text so whole lists compare with one EXPECT_EQ.
std::vector<std::string> texts(const std::vector<LabelPattern>& patterns) {
  std::vector<std::string> out;
  for (const auto& pattern : patterns) out.push_back(pattern.text());
  return out;
}

TEST(AccessRules, EveryAllowedCommandHasTheThreeContexts) {
  const AccessRules rules = build_access_rules();
  ASSERT_EQ(rules.allowed_commands.size(), 100u);
  EXPECT_TRUE(rules.denied_commands.empty());
  EXPECT_TRUE(rules.command_scopes.empty());
  EXPECT_EQ(rules.allowed_commands.begin()->first, "plugin:app|bundle_type");
  EXPECT_EQ(rules.allowed_commands.count("plugin:window|title"), 1u);
  EXPECT_EQ(rules.allowed_commands.count("plugin:opener|open_path"), 0u);
  EXPECT_EQ(rules.allowed_commands.count("print_html"), 0u);
  const std::string domain = deployment::kWebDomain;
  const UrlPattern* shared_www = nullptr;
  for (const auto& [command, contexts] : rules.allowed_commands) {
    SCOPED_TRACE(command);
    // Index 0 is the local context, 1 the www host and 2 the bare domain; the checks below and the
    // later tests rely on that order.
    ASSERT_EQ(contexts.size(), 3u);
    EXPECT_TRUE(contexts[0].origin.is_local());
    ASSERT_NE(contexts[1].origin.remote_pattern(), nullptr);
    ASSERT_NE(contexts[2].origin.remote_pattern(), nullptr);
    EXPECT_EQ(contexts[1].origin.remote_pattern()->text(), "https://www." + domain + "/*");
    EXPECT_EQ(contexts[2].origin.remote_pattern()->text(), "https://" + domain + "/*");
    for (const auto& context : contexts) {
      EXPECT_EQ(texts(context.windows), (std::vector<std::string>{"main", "print-*"}));
      EXPECT_TRUE(context.webviews.empty());
      EXPECT_FALSE(context.scope_index.has_value());
    }
    // The compiled pattern is shared, not copied.
    const UrlPattern* www = &contexts[1].origin.remote_pattern()->pattern();
    if (shared_www == nullptr) shared_www = www;
    EXPECT_EQ(www, shared_www);
  }
}

TEST(AccessRules, GlobalScopes) {
  const AccessRules rules = build_access_rules();
  const ScopeLists* opener = global_scope(rules, "opener");
  ASSERT_NE(opener, nullptr);
  const std::vector<ScopeValue> allow = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(opener->allow, allow);
  EXPECT_TRUE(opener->deny.empty());
  EXPECT_EQ(global_scope(rules, "updater"), nullptr);
  EXPECT_EQ(global_scope(rules, "Opener"), nullptr);
}

TEST(AccessRules, AdmittingContextsAreCopiesOfTheMatchingOnes) {
  const AccessRules rules = build_access_rules();
  const std::string www = "https://www." + std::string(deployment::kWebDomain) + "/calendar";
  // A remote call from the www host matches only context 1, so exactly one admitting context comes
  // back.
  auto remote =
      check_command_access(rules, "plugin:window|title", "main", "main", CallOrigin::remote(www));
  ASSERT_TRUE(remote.has_value());
  ASSERT_EQ(remote->size(), 1u);
  const auto& original = rules.allowed_commands.at("plugin:window|title")[1];
  // The returned context is a copy, yet its compiled pattern has the same address as the table's.
  EXPECT_EQ(&(*remote)[0].origin.remote_pattern()->pattern(),
            &original.origin.remote_pattern()->pattern());
  auto local =
      check_command_access(rules, "plugin:window|title", "print-1", "x", CallOrigin::local());
  ASSERT_TRUE(local.has_value());
  ASSERT_EQ(local->size(), 1u);
  EXPECT_TRUE((*local)[0].origin.is_local());
}

// The web-view label counts only through the web-view patterns, which are empty here.
TEST(AccessRules, LabelsMatchThroughWindowOrWebviewPatterns) {
  AccessRules rules = build_access_rules();
  // Window "other" matches neither "main" nor "print-*", and the web-view lists are empty, so the
  // call is refused.
  EXPECT_FALSE(
      check_command_access(rules, "plugin:app|name", "other", "main", CallOrigin::local()));
  auto& context = rules.allowed_commands.at("plugin:app|name")[0];
  context.webviews.push_back(LabelPattern::compile("inner-?"));
  EXPECT_TRUE(
      check_command_access(rules, "plugin:app|name", "other", "inner-1", CallOrigin::local()));
  // "?" matches exactly one character, so "inner-1" passes and "inner-12" has one too many.
  EXPECT_FALSE(
      check_command_access(rules, "plugin:app|name", "other", "inner-12", CallOrigin::local()));
}

TEST(AccessRules, DeniedCommandsWin) {
  AccessRules rules = build_access_rules();
  ASSERT_TRUE(check_command_access(rules, "plugin:app|name", "main", "main", CallOrigin::local()));
  // An entry in denied_commands refuses the call although the command is still allowed, even with
  // an empty value.
  rules.denied_commands["plugin:app|name"] = {};
  EXPECT_FALSE(check_command_access(rules, "plugin:app|name", "main", "main", CallOrigin::local()));
}

TEST(AccessRules, RemotePatternsThatDoNotCompileAreErrors) {
  // This pattern is expected not to compile, and the error must quote it back so the faulty rule
  // can be found.
  auto bad = RemotePattern::compile("https://*.lumivane.com/:id");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().text.find("https://*.lumivane.com/:id"), std::string::npos);
}

TEST(LabelPattern, MatchesAsFnmatchWithoutFlags) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // Bracket cases cover negation with both "!" and "^", a leading "]" taken literally, a trailing
  // "-" as a literal, a reversed range matching nothing, named classes, an unknown class matching
  // nothing, and an unclosed "[" matched as itself.
  const Case cases[] = {
      {"print-*", "print-1700000000000", true},
      {"print-*", "print-", true},
      {"print-*", "Print-1", false},
      {"print-*", "print", false},
      {"print-*", "xprint-1", false},
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "a/b.c", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"**x", "yx", true},
      {"?", "", false},
      {"?", "a", true},
      {"???", "ab", false},
      {"[abc]x", "bx", true},
      {"[!abc]x", "bx", false},
      {"[^abc]x", "dx", true},
      {"[a-c]", "b", true},
      {"[a-c]", "d", false},
      {"[]a]", "]", true},
      {"[!]a]", "]", false},
      {"[a-]", "-", true},
      {"[z-a]", "m", false},
      {"[[:digit:]]-[[:upper:]]", "7-Q", true},
      {"[[:alpha:]-z]", "-", true},
      {"[[:foo:]]", "f", false},
      {"[=a=]", "a", true},
      {"[\\]]", "]", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"a\\", "a\\", false},
      {"[abc", "[abc", true},
      {"[", "[", true},
      {"*[", "x[", true},
      {".*", ".hidden", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.label);
    EXPECT_EQ(LabelPattern::compile(c.pattern).matches(c.label), c.matches);
#if __has_include(<fnmatch.h>)
    // With no flags "*" crosses "/" and matches a leading dot, as the "a/b.c" and ".hidden" cases
    // expect, and a trailing backslash matches nothing.
    EXPECT_EQ(::fnmatch(c.pattern, c.label, 0) == 0, c.matches);
#endif
  }
}

}  // namespace
}  // namespace lumivane::config
