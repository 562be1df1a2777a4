/*
 * Checks how page calls are decided: a probe table runs each command against nine page addresses
 * and five window labels and maps each decision to a letter, then separate tests cover the
 * rejection texts, the access contexts carried by application commands, and which addresses count
 * as the local page. The access rules come from build_access_rules, and the product's web domain
 * is written into addresses through with_domain.
 */
#include "shell/bridge_decision.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "config/permission_manifests.hpp"
#include "deployment.hpp"

namespace lumivane::shell {
namespace {

// Writes the product's web domain in place of "{D}".
std::string with_domain(std::string text) {
  // Each pass searches from the start again, replacing occurrences one at a time until none
  // remain.
  const std::string domain = deployment::kWebDomain;
  for (auto at = text.find("{D}"); at != std::string::npos; at = text.find("{D}")) {
    text.replace(at, 3, domain);
  }
  return text;
}

// The page addresses of the probe table's columns, in order.
const std::array<const char*, 9> kOrigins = {
    "lumivane://localhost/index.html?lang=fr",    // 0 the start page (local)
    "https://www.{D}/auth?lang=fr&mode=login#x",  // 1 hosted application, www host
    "https://{D}/auth?lang=fr&mode=login#x",      // 2 hosted application, bare domain
    "http://www.{D}/auth?lang=fr&mode=login#x",   // 3 the same over http
    "http://{D}/auth?lang=fr&mode=login#x",       // 4
    "https://example.com/",                       // 5 another site
    "https://www.{D}:8443/auth",                  // 6 another port
    "file:///tmp/lumivane-print-4242.html",       // 7 a print window's page
    "",                                           // 8 nothing committed yet
};
// Labels the table expects to be treated alike: the main window and print windows, including a
// bare "print-" prefix.
const std::array<const char*, 3> kAdmittedWindows = {"main", "print-1700000000000", "print-"};
// Labels that differ from "main" by case or a suffix must not be treated as the main window.
const std::array<const char*, 2> kOtherWindows = {"Main", "main2"};

// What the page gets: R the plugin command runs, D the dispatcher takes the
// call, N "Command <name> not found", A "Command <name> not allowed by ACL".
char outcome(const config::AccessRules& rules, const std::string& command, const char* address,
             const char* window) {
  // The second argument is passed as false, as in the other page-call checks here.
  const BridgeDecision decision =
      decide_page_call(rules, false, command, with_domain(address), window);
  switch (decision.kind) {
    case BridgeDecision::Kind::kRunPlugin:
      // A plugin run must come with at least one access context.
      EXPECT_TRUE(decision.contexts && !decision.contexts->empty());
      return 'R';
    case BridgeDecision::Kind::kDispatchApplication:
      // The application's dispatcher takes exactly these two names.
      return command == "print_html" || command == "list_printers" ? 'D' : 'N';
    case BridgeDecision::Kind::kReject:
      // Every rejection must carry the ACL text naming the exact command.
      EXPECT_EQ(decision.rejection, command_not_allowed_text(command));
      return 'A';
  }
  // Reached only for a kind outside the switch; '?' matches no letter in the table, so such a case
  // fails.
  return '?';
}

TEST(BridgeDecision, ProbeTable) {
  struct Row {
    std::string command;
    const char* admitted_windows;  // one answer per origin column
    const char* other_windows;
  };
  // The version command is built from its constant so the row follows the name the manifests use.
  const std::string version_command = "plugin:app|" + std::string(config::kShellVersionCommand);
  // Columns, as kOrigins: local, https www, https bare, http www, http bare,
  // another site, port 8443, print window's file page, no address.
  const std::vector<Row> rows = {
      {version_command, "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:event|listen", "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:image|new", "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:menu|popup", "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:opener|open_url", "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:path|join", "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:process|restart", "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:resources|close", "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:tray|set_tooltip", "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:updater|download_and_install", "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:webview|webview_size", "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:window|title", "RRRAAAAAA", "AAAAAAAAA"},
      {"plugin:window|close", "AAAAAAAAA", "AAAAAAAAA"},
      {"plugin:window|set_size", "AAAAAAAAA", "AAAAAAAAA"},
      {"plugin:webview|print", "AAAAAAAAA", "AAAAAAAAA"},
      {"plugin:opener|open_path", "AAAAAAAAA", "AAAAAAAAA"},
      {"plugin:window|Title", "AAAAAAAAA", "AAAAAAAAA"},
      {"plugin:window|title ", "AAAAAAAAA", "AAAAAAAAA"},
      {"Plugin:window|title", "NAAAAAAAA", "NAAAAAAAA"},
      {"print_html", "DAAAAAAAA", "DAAAAAAAA"},
      {"list_printers", "DAAAAAAAA", "DAAAAAAAA"},
      {"Print_html", "NAAAAAAAA", "NAAAAAAAA"},
      {"print_html ", "NAAAAAAAA", "NAAAAAAAA"},
      {"list_printer", "NAAAAAAAA", "NAAAAAAAA"},
      {"get_printers", "NAAAAAAAA", "NAAAAAAAA"},
      {"", "NAAAAAAAA", "NAAAAAAAA"},
  };
  // For each command, address column and window label, the letter from outcome must equal the
  // row's letter at that column.
  const config::AccessRules rules = config::build_access_rules();
  for (const auto& row : rows) {
    for (std::size_t column = 0; column < kOrigins.size(); ++column) {
      for (const char* window : kAdmittedWindows) {
        EXPECT_EQ(outcome(rules, row.command, kOrigins[column], window),
                  row.admitted_windows[column])
            << row.command << " from " << with_domain(kOrigins[column]) << " in " << window;
      }
      for (const char* window : kOtherWindows) {
        EXPECT_EQ(outcome(rules, row.command, kOrigins[column], window), row.other_windows[column])
            << row.command << " from " << with_domain(kOrigins[column]) << " in " << window;
      }
    }
  }
}

// The texts quote the command as given, with its case unchanged.
TEST(BridgeDecision, TextsNameTheCommand) {
  EXPECT_EQ(command_not_allowed_text("print_html"), "Command print_html not allowed by ACL");
  EXPECT_EQ(command_not_found_text("Print_html"), "Command Print_html not found");
  const auto rules = config::build_access_rules();
  const auto decision = decide_page_call(rules, false, "plugin:webview|print",
                                         "lumivane://localhost/index.html", "main");
  EXPECT_EQ(decision.rejection, "Command plugin:webview|print not allowed by ACL");
}

TEST(BridgeDecision, ApplicationCommandsCarryTheAccessResult) {
  const auto rules = config::build_access_rules();
  // Called with CallOrigin::local and the label "main" in both window positions.
  const auto local =
      decide_bridge_call(rules, false, "print_html", config::CallOrigin::local(), "main", "main");
  EXPECT_EQ(local.kind, BridgeDecision::Kind::kDispatchApplication);
  // A local application dispatch with no application manifest carries no contexts.
  EXPECT_FALSE(local.contexts.has_value());
  // With a manifest of its own, the program's commands would need an entry too.
  const auto checked =
      decide_bridge_call(rules, true, "print_html", config::CallOrigin::local(), "main", "main");
  EXPECT_EQ(checked.kind, BridgeDecision::Kind::kReject);
  // An admitted application command keeps its contexts.
  auto granted = rules;
  // Copies the rules and grants print_html the same entry as plugin:app|name, to see a remote call
  // dispatched with that entry's contexts.
  granted.allowed_commands["print_html"] = rules.allowed_commands.at("plugin:app|name");
  const auto remote =
      decide_bridge_call(granted, false, "print_html",
                         config::CallOrigin::remote(with_domain("https://{D}/")), "main", "main");
  EXPECT_EQ(remote.kind, BridgeDecision::Kind::kDispatchApplication);
  ASSERT_TRUE(remote.contexts.has_value());
  ASSERT_EQ(remote.contexts->size(), 1u);
  // The single context's remote pattern covers every path on the bare https domain.
  EXPECT_EQ((*remote.contexts)[0].origin.remote_pattern()->text(), with_domain("https://{D}/*"));
}

TEST(BridgeDecision, LocalPagesAreThoseOfTheBuiltInOrigin) {
  struct Case {
    const char* address;
    bool local;
  };
  const Case cases[] = {
      {"lumivane://localhost/index.html?lang=en", true},
      {"lumivane://localhost", true},
      {"LUMIVANE://LocalHost/assets/salon-en.jpg", true},
      {"lumivane://localhost:8080/", true},
      {"lumivane://localhost./", false},
      {"lumivane://localhost.evil.com/", false},
      {"lumivane://evil.com/", false},
      {"lumivane:localhost", false},
      {"http://localhost/", false},
      {"https://localhost/", false},
      {"http://lumivane.localhost/", false},
      {"file:///tmp/lumivane-print-1.html", false},
      {"about:blank", false},
      {"", false},
      {"lumivane ://localhost/", false},
  };
  // is_local_page and classify_page must agree on every address: only the lumivane scheme with
  // host localhost, in any case and with any port, counts as local.
  for (const auto& c : cases) {
    EXPECT_EQ(is_local_page(c.address), c.local) << c.address;
    EXPECT_EQ(classify_page(c.address).is_local(), c.local) << c.address;
  }
}

}  // namespace
}  // namespace lumivane::shell
