// The print call on a fake web view: the order of the print service's steps,
// what a failing step sends, and the completion that runs at most once.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <optional>
#include <string>
#include <vector>

#include "printing/print_job.hpp"
#include "support/scripted_shell.hpp"

namespace lumivane::printing {
namespace {

using Steps = std::vector<std::string>;

// The next message, or "closed" once every sender is gone.
std::string receive_now(PrintResultReceiver& receiver) {
  // The receive coroutine is spawned on the runtime pool and `get()` blocks this thread until it
  // yields. An empty result means the channel is closed; otherwise the message's truth value tells
  // success from error.
  auto message = asio::co_spawn(runtime::pool(), receiver.receive(), asio::use_future).get();
  if (!message) return "closed";
  return *message ? "success" : "error: " + message->error().text;
}

// The steps for a named printer with `a4` false. In the table below, `a4` true drops the four
// margin steps and an empty printer drops the printer step.
const Steps kFullSequence = {
    "query",
    "create_settings",
    "header_footer=false",
    "backgrounds=true",
    "margin_top=0.000000",
    "margin_bottom=0.000000",
    "margin_left=0.000000",
    "margin_right=0.000000",
    "printer=Office Printer",
    "print",
};

// Each case checks the exact step list the fake web view recorded, then drives the stored
// completion by hand and expects one success followed by a closed channel.
TEST(PrintCall, SetsUpThePrintInOrderAndLeavesTheOutcomeToTheCompletion) {
  struct Case {
    const char* name;
    std::string printer;
    bool a4;
    Steps steps;
  };
  const std::vector<Case> cases = {
      {"margins zero, named printer", "Office Printer", false, kFullSequence},
      {"default margins, named printer",
       "Office Printer",
       true,
       {"query", "create_settings", "header_footer=false", "backgrounds=true",
        "printer=Office Printer", "print"}},
      {"margins zero, default printer",
       "",
       false,
       {"query", "create_settings", "header_footer=false", "backgrounds=true",
        "margin_top=0.000000", "margin_bottom=0.000000", "margin_left=0.000000",
        "margin_right=0.000000", "print"}},
      {"default margins, default printer",
       "",
       true,
       {"query", "create_settings", "header_footer=false", "backgrounds=true", "print"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeWebView view;
    auto [sender, receiver] = make_print_result_channel();
    print_on_webview(PrintCall{c.printer, std::move(sender), c.a4}, view);
    EXPECT_EQ(view.calls, c.steps);
    ASSERT_TRUE(view.completed);
    // Until the print ends only the completion holds a sender.
    view.completed({shell::kSOk, {}}, shell::PrintStatus::kSucceeded);
    // The closed channel on the second receive shows that the completion held the only sender and
    // released it after sending.
    EXPECT_EQ(receive_now(receiver), "success");
    EXPECT_EQ(receive_now(receiver), "closed");
  }
}

TEST(PrintCall, AFailingStepEndsTheSequenceAndSendsItsText) {
  for (std::size_t failing = 0; failing < kFullSequence.size(); ++failing) {
    // The failure key is the step name before '=', for example "margin_top=0.000000" gives
    // "margin_top". Where there is no '=', `find` returns npos and `substr` keeps the whole
    // string, as with "query".
    const std::string step = kFullSequence[failing].substr(0, kFullSequence[failing].find('='));
    for (bool described : {false, true}) {
      SCOPED_TRACE(step + (described ? " with a description" : " without a description"));
      testing::FakeWebView view;
      view.failures[step] = shell::HResult{
          0x80070005, described ? std::optional<std::string>("Access is denied.") : std::nullopt};
      auto [sender, receiver] = make_print_result_channel();
      print_on_webview(PrintCall{"Office Printer", std::move(sender), false}, view);
      // The recorded calls include the failing step itself: with failing = 2 they are query,
      // create_settings and header_footer=false.
      const Steps expected(kFullSequence.begin(), kFullSequence.begin() + failing + 1);
      EXPECT_EQ(view.calls, expected);
      EXPECT_FALSE(view.completed) << "no print may start";
      // With a description the text is the description followed by the code in parentheses;
      // without one it is the code alone.
      EXPECT_EQ(receive_now(receiver),
                described ? "error: Access is denied. (0x80070005)" : "error: 0x80070005");
      EXPECT_EQ(receive_now(receiver), "closed");
    }
  }
}

TEST(PrintCall, AnEmptyDescriptionCountsAsNone) {
  testing::FakeWebView view;
  // The description is present but empty, and the expected text carries only the code, as for a
  // missing description.
  view.failures["query"] = shell::HResult{shell::kENoInterface, std::string()};
  auto [sender, receiver] = make_print_result_channel();
  print_on_webview(PrintCall{"", std::move(sender), true}, view);
  EXPECT_EQ(receive_now(receiver), "error: 0x80004002");
}

TEST(PrintCompletion, MapsTheReportToTheOutcome) {
  struct Case {
    std::uint32_t code;
    const char* description;  // none when null
    shell::PrintStatus status;
    std::string outcome;
  };
  // Only a non-failing code together with kSucceeded gives success; S_FALSE counts as non-failing.
  // Any other status, or a failing code even with kSucceeded, yields printer_unavailable.
  const std::vector<Case> cases = {
      {shell::kSOk, nullptr, shell::PrintStatus::kSucceeded, "success"},
      {0x00000001, nullptr, shell::PrintStatus::kSucceeded, "success"},  // S_FALSE is no failure
      {shell::kSOk, nullptr, shell::PrintStatus::kPrinterUnavailable, "error: printer_unavailable"},
      {shell::kSOk, nullptr, shell::PrintStatus::kOtherError, "error: printer_unavailable"},
      {shell::kEFail, "Unspecified error", shell::PrintStatus::kSucceeded,
       "error: printer_unavailable"},
  };
  for (const auto& c : cases) {
    // The description is set only when the case supplies one, so null stays distinct from empty.
    shell::HResult error{c.code, {}};
    if (c.description != nullptr) error.description = c.description;
    auto [sender, receiver] = make_print_result_channel();
    on_print_completed(PrintCompletion{std::move(sender)}, error, c.status);
    EXPECT_EQ(receive_now(receiver), c.outcome);
  }
}

TEST(PrintCompletion, TheHandlerRunsOnceAndThenLetsGoOfItsSender) {
  auto [sender, receiver] = make_print_result_channel();
  auto handler = make_print_completed_handler(PrintCompletion{std::move(sender)});
  // The copy is taken before the first run, so the later calls test both instances after the
  // sender has gone.
  auto copy = handler;
  handler({shell::kSOk, {}}, shell::PrintStatus::kPrinterUnavailable);
  EXPECT_EQ(receive_now(receiver), "error: printer_unavailable");
  // The handler and its copy still exist, but the sender went with the first
  // run; later runs send nothing.
  EXPECT_EQ(receive_now(receiver), "closed");
  // Neither the copy nor the original sends again once the first run has taken the sender.
  copy({shell::kSOk, {}}, shell::PrintStatus::kSucceeded);
  handler({shell::kSOk, {}}, shell::PrintStatus::kSucceeded);
  EXPECT_EQ(receive_now(receiver), "closed");
}

}  // namespace
}  // namespace lumivane::printing
