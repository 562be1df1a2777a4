// Print jobs on the scripted shell: what the print window's page loads start,
// what each failure of the print sends, and that the call answers once, with
// the first outcome.

#include <chrono>
#include <string>
#include <vector>

#include "print_fixture.hpp"

namespace lumivane::print_testing {
namespace {

constexpr std::int64_t kNow = 1710000000000;

using PrintJob = PrintFlowTest;

shell::HResult failure(std::uint32_t code, std::optional<std::string> description = {}) {
  return shell::HResult{code, std::move(description)};
}

TEST_F(PrintJob, EachFailingStepAnswersItsTextAndPrintsNothing) {
  struct Case {
    std::string step;
    shell::HResult result;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"query", failure(shell::kENoInterface), "0x80004002"},
      {"query", failure(shell::kENoInterface, "No such interface supported"),
       "No such interface supported (0x80004002)"},
      {"create_settings", failure(shell::kEPointer), "0x80004003"},
      {"create_settings", failure(shell::kEPointer, "Invalid pointer"),
       "Invalid pointer (0x80004003)"},
      {"header_footer", failure(shell::kEFail), "0x80004005"},
      {"header_footer", failure(shell::kEFail, "Unspecified error"),
       "Unspecified error (0x80004005)"},
      {"backgrounds", failure(0x8007000E), "0x8007000E"},
      {"backgrounds", failure(0x8007000E, "Not enough memory"), "Not enough memory (0x8007000E)"},
      {"margin_top", failure(0x80070057), "0x80070057"},
      {"margin_top", failure(0x80070057, "The parameter is incorrect."),
       "The parameter is incorrect. (0x80070057)"},
      {"margin_bottom", failure(0x80070057), "0x80070057"},
      {"margin_bottom", failure(0x80070057, "bottom"), "bottom (0x80070057)"},
      {"margin_left", failure(0x80070057), "0x80070057"},
      {"margin_left", failure(0x80070057, "left"), "left (0x80070057)"},
      {"margin_right", failure(0x80070057), "0x80070057"},
      {"margin_right", failure(0x80070057, "right"), "right (0x80070057)"},
      {"printer", failure(0x80070709), "0x80070709"},
      {"printer", failure(0x80070709, "The printer name is invalid."),
       "The printer name is invalid. (0x80070709)"},
      {"print", failure(0x8000FFFF), "0x8000FFFF"},
      {"print", failure(0x8000FFFF, "Catastrophic failure"), "Catastrophic failure (0x8000FFFF)"},
  };
  // The calls run side by side, each with its own window.
  std::vector<std::shared_ptr<RecordedAnswer>> answers;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    answers.push_back(call(args("<p>x</p>", "Office Printer", false),
                           fixed_clock(kNow + static_cast<std::int64_t>(i))));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string label = label_at(kNow + static_cast<std::int64_t>(i));
    wait_window(label);
    with_webview(
        label, [&](testing::FakeWebView& view) { view.failures[cases[i].step] = cases[i].result; });
    shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].step + " -> " + cases[i].text);
    EXPECT_EQ(wait_answer(answers[i]), rejected(cases[i].text));
  }
  EXPECT_TRUE(windows_gone());
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintJob, TheCompletionsReportBecomesTheAnswer) {
  struct Case {
    const char* name;
    shell::HResult error;
    shell::PrintStatus status;
    Answer answer;
  };
  const std::vector<Case> cases = {
      {"success", {shell::kSOk, {}}, shell::PrintStatus::kSucceeded, resolved("null")},
      {"printer unavailable",
       {shell::kSOk, {}},
       shell::PrintStatus::kPrinterUnavailable,
       rejected("printer_unavailable")},
      {"other error",
       {shell::kSOk, {}},
       shell::PrintStatus::kOtherError,
       rejected("printer_unavailable")},
      {"failure code with a success status", failure(shell::kEFail, "Unspecified error"),
       shell::PrintStatus::kSucceeded, rejected("printer_unavailable")},
      {"failure code and status", failure(0x80070709), shell::PrintStatus::kPrinterUnavailable,
       rejected("printer_unavailable")},
  };
  std::vector<std::shared_ptr<RecordedAnswer>> answers;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    answers.push_back(
        call(args("<p>x</p>", "", true), fixed_clock(kNow + static_cast<std::int64_t>(i))));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string label = label_at(kNow + static_cast<std::int64_t>(i));
    wait_window(label);
    shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string label = label_at(kNow + static_cast<std::int64_t>(i));
    wait_prints(label, 1);
    auto completed = take_completion(label);
    ASSERT_TRUE(completed);
    shell_->on_main_and_wait([&] { completed(cases[i].error, cases[i].status); });
    EXPECT_EQ(wait_answer(answers[i]), cases[i].answer);
  }
  EXPECT_TRUE(windows_gone());
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintJob, ASecondFinishedLoadStartsASecondJobAndTheFirstOutcomeWins) {
  const std::string label = label_at(kNow);
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(kNow));
  wait_window(label);

  shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  wait_prints(label, 1);
  auto first = take_completion(label);
  shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  wait_prints(label, 2);
  auto second = take_completion(label);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_FALSE(answer->get().has_value());

  // The second print ends first; the first one's later failure is dropped,
  // and so is a repeated report of the second.
  shell_->on_main_and_wait([&] {
    second({shell::kSOk, {}}, shell::PrintStatus::kSucceeded);
    first({shell::kEFail, {}}, shell::PrintStatus::kOtherError);
    second({shell::kEFail, {}}, shell::PrintStatus::kOtherError);
  });
  EXPECT_EQ(wait_answer(answer), resolved("null"));
  EXPECT_EQ(answer->count(), 1);
  EXPECT_TRUE(windows_gone());
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintJob, AStartedLoadStartsNoJob) {
  const std::string label = label_at(kNow);
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(kNow));
  wait_window(label);
  // With the event loop gone, a job would end in the runtime error; without a
  // job, dropping the window leaves no sender, and the call is cancelled.
  shell_->drop_event_loop();
  shell_->fire_page_load(label, shell::PageLoadEvent::kStarted);
  shell_->destroy_window(label);
  EXPECT_EQ(wait_answer(answer), rejected("print cancelled"));
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintJob, AnEventLoopThatNoLongerTakesCallsGivesTheRuntimeError) {
  const std::string label = label_at(kNow);
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(kNow));
  wait_window(label);
  shell_->drop_event_loop();
  shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  EXPECT_EQ(wait_answer(answer), rejected("runtime error: failed to send message to the webview"));
  EXPECT_TRUE(steps(label).empty());
  EXPECT_FALSE(shell_->get_window(label).has_value());
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintJob, AWindowDestroyedDuringTheDelaySendsNothingAndTheCallIsCancelled) {
  const std::string label = label_at(kNow);
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(kNow));
  wait_window(label);
  // The page finishes loading and the window goes right away, long before
  // the job's delay is over: its print call finds no web view.
  shell_->on_main_and_wait([&] {
    shell_->on_page_load(label, "file:///spool.html", shell::PageLoadEvent::kFinished);
    shell_->destroy_window(label);
  });
  EXPECT_EQ(wait_answer(answer), rejected("print cancelled"));
  EXPECT_EQ(shell_->destroyed_windows(), std::vector<std::string>{label});
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintJob, ThePrintCallWaitsForTheSettlingDelay) {
  timer_->hold_delays();
  const std::string label = label_at(kNow);
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(kNow));
  wait_window(label);
  shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  // The job asks for 900 ms and nothing reaches the web view until they are
  // over.
  ASSERT_TRUE(shell_->wait_until([&] { return !timer_->delays().empty(); }));
  EXPECT_EQ(timer_->delays(), std::vector<std::uint64_t>{900});
  EXPECT_TRUE(steps(label).empty());
  EXPECT_FALSE(answer->get().has_value());

  timer_->end_delays();
  wait_prints(label, 1);
  auto completed = take_completion(label);
  ASSERT_TRUE(completed);
  shell_->on_main_and_wait([&] { completed({shell::kSOk, {}}, shell::PrintStatus::kSucceeded); });
  EXPECT_EQ(wait_answer(answer), resolved("null"));
  EXPECT_TRUE(windows_gone());
}

TEST_F(PrintJob, ADocumentThatDoesNotFinishLoadingInTimeEndsTheCall) {
  const std::string label = label_at(kNow);
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(kNow));
  wait_window(label);
  shell_->fire_page_load(label, shell::PageLoadEvent::kStarted);
  EXPECT_EQ(timer_->limits(), std::vector<std::chrono::milliseconds>{kTestLimits.document_load});
  timer_->run_out(kTestLimits.document_load);
  EXPECT_EQ(wait_answer(answer),
            rejected("print timed out: the document did not finish loading within 61 s"));
  EXPECT_TRUE(windows_gone());
  EXPECT_EQ(shell_->destroyed_windows(), std::vector<std::string>{label});
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintJob, APrintThatDoesNotEndInTimeEndsTheCallAndItsLateReportIsDropped) {
  const std::string label = label_at(kNow);
  auto answer = call(args("<p>x</p>", "Office Printer", false), fixed_clock(kNow));
  wait_window(label);
  shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  wait_prints(label, 1);
  auto completed = take_completion(label);
  ASSERT_TRUE(completed);
  // The load's limit is over once the document has loaded; the print's runs
  // from the first finished load, and a second load starts no second one.
  shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  wait_prints(label, 2);
  timer_->run_out(kTestLimits.document_load);
  EXPECT_EQ(timer_->limits(), (std::vector<std::chrono::milliseconds>{
                                  kTestLimits.document_load, kTestLimits.print_completion}));
  EXPECT_FALSE(answer->get().has_value());

  timer_->run_out(kTestLimits.print_completion);
  EXPECT_EQ(wait_answer(answer),
            rejected("print timed out: the print service did not report the end of the print "
                     "within 301 s"));
  EXPECT_TRUE(windows_gone());
  EXPECT_TRUE(spool_files().empty());
  // The print service reports after all: nothing more reaches the page.
  shell_->on_main_and_wait([&] { completed({shell::kSOk, {}}, shell::PrintStatus::kSucceeded); });
  EXPECT_EQ(answer->count(), 1);
}

TEST_F(PrintJob, LoadsPrintsDestructionAndCompletionsInAnyOrderAnswerOnce) {
  // Jobs, calls and completions of one window, interleaved with the window's
  // end: whatever comes after the first outcome finds the window gone and
  // changes nothing.
  timer_->hold_delays();
  const std::string label = label_at(kNow);
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(kNow));
  wait_window(label);
  shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  ASSERT_TRUE(shell_->wait_until([&] { return timer_->delays().size() == 2; }));
  timer_->end_delays();
  wait_prints(label, 2);
  auto first = take_completion(label);
  // A third load whose job is still settling when the outcome comes.
  shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  ASSERT_TRUE(shell_->wait_until([&] { return timer_->delays().size() == 3; }));
  ASSERT_TRUE(first);
  shell_->on_main_and_wait([&] { first({shell::kSOk, {}}, shell::PrintStatus::kSucceeded); });
  EXPECT_EQ(wait_answer(answer), resolved("null"));
  EXPECT_TRUE(windows_gone());
  // The settling job goes on into a window that is gone, and a load event
  // for the gone window starts nothing.
  timer_->end_delays();
  shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  EXPECT_EQ(timer_->delays().size(), 3u);
  EXPECT_EQ(answer->count(), 1);
  EXPECT_TRUE(spool_files().empty());
}

}  // namespace
}  // namespace lumivane::print_testing
