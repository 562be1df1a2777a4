// The command bridge on the scripted shell: a page message is checked for the
// invoke key, classified by the address its window committed to, and then
// handed to the application's command handler, to a service by name, or to
// the shell's own core commands, or refused.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/permission_manifests.hpp"
#include "deployment.hpp"
#include "shell/core_commands.hpp"
#include "support/answer.hpp"
#include "support/scripted_shell.hpp"
#include "version.hpp"

namespace lumivane {
namespace {

using nlohmann::json;
using testing::ScriptedShell;

constexpr char kKey[] = "k3Y.of-this+process!";
constexpr char kStartPage[] = "lumivane://localhost/index.html?lang=en";
constexpr char kKeyRefused[] = "the call does not carry this program's invoke key";

std::string hosted_page() {
  return "https://www." + std::string(deployment::kWebDomain) + "/auth?lang=fr&mode=login#x";
}

// What reached the program's side of the bridge: the command handler's calls
// and the services' commands, in order.
struct Reached {
  std::string where;  // "handler" or the service's name
  std::string command;
  shell::CallArgs args;
  std::string window;
  std::optional<std::size_t> contexts;  // how many admitting contexts came along
};

std::mutex reached_mutex;
std::vector<Reached> reached;

void note(std::string where, std::string command, const shell::PageCall& call) {
  std::lock_guard lock(reached_mutex);
  reached.push_back({std::move(where), std::move(command), call.args, call.window.label(),
                     call.access ? std::optional(call.access->size()) : std::nullopt});
}

std::vector<Reached> reached_so_far() {
  std::lock_guard lock(reached_mutex);
  return reached;
}

// Takes "print_html" (and answers it), declines every other name.
bool command_handler(shell::PageCall call) {
  note("handler", call.command, call);
  if (call.command != "print_html") return false;
  call.reply.resolve("null");
  return true;
}

// A service that notes its commands and answers each with its own name.
class NotingService final : public shell::Service {
 public:
  explicit NotingService(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  Result<void> initialize(const shell::AppHandle&, const json&) override { return success(); }
  void handle_command(std::string_view command, shell::PageCall call) override {
    note(name_, std::string(command), call);
    call.reply.resolve(json(name_ + "|" + std::string(command)).dump());
  }

 private:
  std::string name_;
};

using testing::Answer;
using testing::rejected;
using testing::resolved_with;

Answer not_allowed(const std::string& command) {
  return rejected("Command " + command + " not allowed by ACL");
}

class BridgePageMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard lock(reached_mutex);
      reached.clear();
    }
    shell::ShellParts parts;
    parts.invoke_key = kKey;
    parts.command_handler = &command_handler;
    parts.services.push_back(std::make_unique<NotingService>("opener"));
    parts.services.push_back(std::make_unique<NotingService>("process"));
    shell_ = ScriptedShell::create(std::move(parts));
    ASSERT_TRUE(shell_->initialize_services().ok());
  }

  // A window with that label whose page committed to `address`.
  void open(const std::string& label, const std::string& address) {
    shell_->on_main_and_wait([&] {
      shell::WindowOptions options;
      options.label = label;
      options.address = shell::WebviewAddress::built_in("index.html");
      ASSERT_TRUE(shell_->build_window(std::move(options)).ok());
    });
    commit(label, address);
  }

  void commit(const std::string& label, const std::string& address) {
    shell_->on_main_and_wait([&] { shell_->on_committed(label, address); });
  }

  // Delivers a page message on the main thread, as the backend does; the
  // answer, when one came.
  std::optional<Answer> message(const std::string& label, const std::string& key,
                                const std::string& command, shell::CallArgs args = json::object()) {
    std::optional<Answer> answer;
    std::mutex mutex;
    shell::Reply reply([&](bool ok, std::string body) {
      std::lock_guard lock(mutex);
      answer = Answer{ok, std::move(body)};
    });
    shell_->on_main_and_wait(
        [&] { shell_->on_page_message(label, key, command, std::move(args), reply); });
    std::lock_guard lock(mutex);
    return answer;
  }

  // Delivers a page message as its JSON text, in pieces, and, in the same
  // turn of the main thread, commits the window to `then_address`; the
  // answer, waited for (bounded).
  std::optional<Answer> message_text_then_commit(const std::string& label,
                                                 std::vector<std::string> text,
                                                 const std::string& then_address) {
    auto answer = std::make_shared<std::optional<Answer>>();
    auto mutex = std::make_shared<std::mutex>();
    auto answered = std::make_shared<std::condition_variable>();
    shell::Reply reply([answer, mutex, answered](bool ok, std::string body) {
      std::lock_guard lock(*mutex);
      *answer = Answer{ok, std::move(body)};
      answered->notify_all();
    });
    shell_->on_main_and_wait([&] {
      shell_->on_page_message_text(label, std::move(text), reply);
      shell_->on_committed(label, then_address);
    });
    std::unique_lock lock(*mutex);
    answered->wait_for(lock, std::chrono::seconds(10), [&] { return answer->has_value(); });
    return *answer;
  }

  std::shared_ptr<ScriptedShell> shell_;
};

// A long message is read on a worker; by then its page may have gone. It is
// judged by the page that sent it, never by the one that came after.
TEST_F(BridgePageMessage, ALongMessageIsJudgedByThePageThatSentIt) {
  const std::string html(200 * 1024, 'x');
  const json call = {{"key", kKey},
                     {"cmd", "print_html"},
                     {"args", {{"html", html}, {"printer", ""}, {"a4", true}}}};
  const std::string text = call.dump();
  // In pieces, as a long message arrives.
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size(); at += 64 * 1024)
    pieces.push_back(text.substr(at, 64 * 1024));

  open("main", hosted_page());
  EXPECT_EQ(message_text_then_commit("main", pieces, kStartPage), not_allowed("print_html"));
  EXPECT_TRUE(reached_so_far().empty());

  EXPECT_EQ(message_text_then_commit("main", pieces, hosted_page()), resolved_with(nullptr));
  const auto calls = reached_so_far();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, shell::CallArgs(call["args"]));
  // A short message's text is read at once, and judged the same way.
  open("short", kStartPage);
  EXPECT_EQ(message_text_then_commit(
                "short", {R"({"key":")" + std::string(kKey) + R"(","cmd":"nope"})"}, hosted_page()),
            rejected("Command nope not found"));
  EXPECT_EQ(message_text_then_commit("short", {"{\"key\""}, kStartPage),
            rejected("malformed command message"));
}

TEST_F(BridgePageMessage, AWrongOrMissingKeyIsRefusedAndNothingRuns) {
  open("main", kStartPage);
  const std::string key = kKey;
  const std::vector<std::string> keys = {
      "",                      // no key at all
      "made-up",               // a key of the page's own making
      key.substr(0, 19),       // one character short
      key + "!",               // one character more
      "K3Y.of-this+process!",  // another letter case
      std::string(kKey, 10) + std::string(1, '\0') + std::string(kKey + 11),
  };
  for (const auto& wrong : keys) {
    // Calls that, with the key, would reach the handler, a service and the
    // shell's own commands.
    for (const char* command : {"print_html", "plugin:opener|open_url", "plugin:app|name"}) {
      SCOPED_TRACE(::testing::Message() << "key `" << wrong << "`, " << command);
      EXPECT_EQ(message("main", wrong, command, json{{"url", "https://example.com/"}}),
                rejected(kKeyRefused));
    }
  }
  EXPECT_TRUE(reached_so_far().empty());
  // The same calls with the key.
  EXPECT_EQ(message("main", kKey, "print_html"), resolved_with(nullptr));
  EXPECT_EQ(message("main", kKey, "plugin:opener|open_url"), resolved_with("opener|open_url"));
  EXPECT_EQ(message("main", kKey, "plugin:app|name"), resolved_with("Lumivane"));
  EXPECT_EQ(reached_so_far().size(), 2u);
}

TEST_F(BridgePageMessage, AnApplicationCommandFromALocalPageReachesTheHandler) {
  open("main", kStartPage);
  const json args = {{"html", "<p>Receipt</p>"}, {"printer", ""}, {"a4", true}};
  EXPECT_EQ(message("main", kKey, "print_html", args), resolved_with(nullptr));
  // Offered to the handler, which declines: "not found".
  EXPECT_EQ(message("main", kKey, "nope", json::array({1, 2})), rejected("Command nope not found"));
  EXPECT_EQ(message("main", kKey, "Print_html"), rejected("Command Print_html not found"));
  // Local application commands need no access entry, whatever the window.
  open("main2", kStartPage);
  EXPECT_EQ(message("main2", kKey, "print_html", args), resolved_with(nullptr));

  const auto calls = reached_so_far();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].where, "handler");
  EXPECT_EQ(calls[0].command, "print_html");
  EXPECT_EQ(calls[0].args, shell::CallArgs(args));
  EXPECT_EQ(calls[0].window, "main");
  EXPECT_EQ(calls[0].contexts, std::nullopt);  // no access entry for it
  EXPECT_EQ(calls[1].command, "nope");
  EXPECT_EQ(calls[1].args, shell::CallArgs(json::array({1, 2})));
  EXPECT_EQ(calls[2].command, "Print_html");
  EXPECT_EQ(calls[3].window, "main2");
}

TEST_F(BridgePageMessage, AnApplicationCommandFromARemotePageIsRefused) {
  const std::vector<std::string> pages = {
      hosted_page(),                                           // the hosted application
      "https://" + std::string(deployment::kWebDomain) + "/",  // its bare domain
      "http://localhost:8000/page.html",                       // a host the window may show
      "file:///tmp/lumivane-print-4242.html",                  // a print window's page
      "",                                                      // nothing committed yet
      "not an address",
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page);
    const std::string label = "main";
    if (!shell_->get_window(label)) open(label, page);
    commit(label, page);
    for (const char* command : {"print_html", "list_printers", "nope"}) {
      EXPECT_EQ(message(label, kKey, command, json{{"html", "<p>x</p>"}}), not_allowed(command));
    }
  }
  EXPECT_TRUE(reached_so_far().empty());
}

TEST_F(BridgePageMessage, TheAddressCommittedLastDecides) {
  open("main", kStartPage);
  EXPECT_EQ(message("main", kKey, "print_html"), resolved_with(nullptr));
  commit("main", hosted_page());
  EXPECT_EQ(message("main", kKey, "print_html"), not_allowed("print_html"));
  commit("main", kStartPage);
  EXPECT_EQ(message("main", kKey, "print_html"), resolved_with(nullptr));
  EXPECT_EQ(reached_so_far().size(), 2u);
}

TEST_F(BridgePageMessage, APluginCommandGoesToTheServiceOfItsName) {
  open("main", hosted_page());
  open("print-1700000000000", kStartPage);
  const json url = {{"url", "https://example.com/"}};
  EXPECT_EQ(message("main", kKey, "plugin:opener|open_url", url), resolved_with("opener|open_url"));
  EXPECT_EQ(message("main", kKey, "plugin:process|restart"), resolved_with("process|restart"));
  EXPECT_EQ(message("print-1700000000000", kKey, "plugin:opener|reveal_item_in_dir"),
            resolved_with("opener|reveal_item_in_dir"));
  // Not granted: refused before any service sees it.
  EXPECT_EQ(message("main", kKey, "plugin:opener|open_path"),
            not_allowed("plugin:opener|open_path"));
  EXPECT_EQ(message("main", kKey, "plugin:Opener|open_url", url),
            not_allowed("plugin:Opener|open_url"));
  open("main2", hosted_page());
  EXPECT_EQ(message("main2", kKey, "plugin:opener|open_url", url),
            not_allowed("plugin:opener|open_url"));

  const auto calls = reached_so_far();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].where, "opener");
  EXPECT_EQ(calls[0].command, "open_url");
  EXPECT_EQ(calls[0].args, shell::CallArgs(url));
  EXPECT_EQ(calls[0].window, "main");
  EXPECT_EQ(calls[0].contexts, std::optional<std::size_t>(1));  // the www host's context
  EXPECT_EQ(calls[1].where, "process");
  EXPECT_EQ(calls[1].command, "restart");
  EXPECT_EQ(calls[2].where, "opener");
  EXPECT_EQ(calls[2].command, "reveal_item_in_dir");
  EXPECT_EQ(calls[2].window, "print-1700000000000");
  EXPECT_EQ(calls[2].contexts, std::optional<std::size_t>(1));  // the local context
}

TEST_F(BridgePageMessage, TheShellAnswersItsCoreAppCommands) {
  struct Case {
    std::string command;
    Answer answer;
  };
  const std::vector<Case> cases = {
      {"plugin:app|name", resolved_with("Lumivane")},
      {"plugin:app|version", resolved_with(LUMIVANE_VERSION_LITERAL)},
      {"plugin:app|identifier", resolved_with("com.lumivane.desktop")},
      {"plugin:app|" + std::string(config::kShellVersionCommand),
       resolved_with(std::string(shell::kShellVersion))},
      // Granted, but not offered by this shell.
      {"plugin:app|bundle_type", rejected("plugin:app|bundle_type is not offered by this shell")},
      {"plugin:window|title", rejected("plugin:window|title is not offered by this shell")},
      // Not granted.
      {"plugin:window|close", not_allowed("plugin:window|close")},
      {"plugin:app|Name", not_allowed("plugin:app|Name")},
  };
  for (const auto& page : {std::string(kStartPage), hosted_page()}) {
    open(page == kStartPage ? "main" : "print-", page);
    for (const auto& c : cases) {
      SCOPED_TRACE(page + " " + c.command);
      EXPECT_EQ(message(page == kStartPage ? "main" : "print-", kKey, c.command), c.answer);
    }
  }
  // From a page on no granted origin, none of them runs.
  commit("main", "http://localhost:8000/");
  EXPECT_EQ(message("main", kKey, "plugin:app|name"), not_allowed("plugin:app|name"));
  EXPECT_TRUE(reached_so_far().empty());
}

TEST_F(BridgePageMessage, AMessageFromAWindowThatIsGoneRunsNothing) {
  (void)message("main", kKey, "print_html");
  (void)message("main", kKey, "plugin:opener|open_url", json{{"url", "https://example.com/"}});
  EXPECT_TRUE(reached_so_far().empty());
}

}  // namespace
}  // namespace lumivane
