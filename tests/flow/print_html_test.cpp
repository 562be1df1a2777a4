// The print_html command on the scripted shell: its arguments, its spool file,
// its hidden window, its answer, and what it leaves behind.

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "os/error_text.hpp"
#include "os/file_url.hpp"
#include "os/process_id.hpp"
#include "print_fixture.hpp"

namespace lumivane::print_testing {
namespace {

constexpr std::int64_t kNow = 1700000000000;

// Builds the exact rejection text expected for a bad argument, naming the key and the reason after
// the command's fixed prefix.
std::string invalid(const std::string& key, const std::string& reason) {
  return "invalid args `" + key + "` for command `print_html`: " + reason;
}

// For example, missing("html") gives "invalid args `html` for command `print_html`: command
// print_html missing required key html".
std::string missing(const std::string& key) {
  return invalid(key, "command print_html missing required key " + key);
}

using PrintHtml = PrintFlowTest;

TEST_F(PrintHtml, BadArgumentsAreRejectedWithTheFirstFaultyKeyAndLeaveNothing) {
  struct Case {
    const char* name;
    shell::CallArgs args;
    std::string text;
  };
  using json = nlohmann::json;
  // Keys are checked in the order html, printer, a4, and the first fault wins: "several faulty
  // keys" reports printer, not a4. A wrong type on html beats a missing printer. An array of
  // arguments is treated as having no html key.
  const std::vector<Case> cases = {
      {"no keys", json::object(), missing("html")},
      {"arguments not an object", json::array({"<p>x</p>", "", true}), missing("html")},
      {"html a number", json{{"html", 5}, {"printer", ""}, {"a4", true}},
       invalid("html", "invalid type: integer `5`, expected a string")},
      {"html null", json{{"html", nullptr}, {"printer", ""}, {"a4", true}},
       invalid("html", "invalid type: null, expected a string")},
      {"printer missing", json{{"html", "<p>x</p>"}, {"a4", true}}, missing("printer")},
      {"printer an array", json{{"html", "<p>x</p>"}, {"printer", json::array()}, {"a4", true}},
       invalid("printer", "invalid type: sequence, expected a string")},
      {"a4 missing", json{{"html", "<p>x</p>"}, {"printer", ""}}, missing("a4")},
      {"a4 a string", json{{"html", "<p>x</p>"}, {"printer", ""}, {"a4", "true"}},
       invalid("a4", "invalid type: string \"true\", expected a boolean")},
      {"a4 a number", json{{"html", "<p>x</p>"}, {"printer", ""}, {"a4", 1}},
       invalid("a4", "invalid type: integer `1`, expected a boolean")},
      {"several faulty keys", json{{"html", "<p>x</p>"}, {"printer", 7}, {"a4", "no"}},
       invalid("printer", "invalid type: integer `7`, expected a string")},
      {"html faulty before a missing printer", json{{"html", false}},
       invalid("html", "invalid type: boolean `false`, expected a string")},
      {"a bytes payload", std::vector<std::uint8_t>{'<', 'p', '>'},
       invalid("html",
               "command print_html expected a value for key html but the IPC call used a bytes "
               "payload")},
  };
  // Every call is made before any answer is awaited, each on its own clock reading so no two share
  // a label.
  std::vector<std::shared_ptr<RecordedAnswer>> answers;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    answers.push_back(call(cases[i].args, fixed_clock(kNow + static_cast<std::int64_t>(i))));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(wait_answer(answers[i]), rejected(cases[i].text));
    // A count of one shows a rejected call is answered exactly once.
    EXPECT_EQ(answers[i]->count(), 1);
  }
  // A rejected call builds no window and writes no spool file.
  EXPECT_TRUE(shell_->built_windows().empty());
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintHtml, PrintsThroughAHiddenWindowOnItsOwnSpoolFileThenCleansUp) {
  auto answer = call(args("<p>Receipt 42 — café</p>", "", true), fixed_clock(kNow));
  const std::string label = label_at(kNow);
  wait_window(label);

  // The spool file: in the temporary directory, named after the process,
  // owner-only, holding exactly the document.
  const auto files = spool_files();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  const std::string prefix = "lumivane-print-" + std::to_string(os::current_process_id()) + "-";
  // rfind with start position 0 is a starts-with test: the name must begin with the prefix that
  // carries this process's id.
  EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
  EXPECT_TRUE(name.ends_with(".html")) << name;
  // symlink_status does not follow links, so a symbolic link would fail this check.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(files[0])));
#ifndef _WIN32
  // Windows gives the file the temporary folder's owner-only access instead.
  struct stat info {};
  ASSERT_EQ(::lstat(files[0].c_str(), &info), 0);
  // Masking with 0777 keeps only the permission bits; 0600 means read and write for the owner and
  // nothing for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
  EXPECT_EQ(read_file(files[0]), "<p>Receipt 42 — café</p>");

  // The window: hidden, 800 x 1100, on the spool file's URL, nothing else set.
  const auto built = shell_->built_windows();
  ASSERT_EQ(built.size(), 1u);
  const auto& options = built[0];
  EXPECT_EQ(options.label, label);
  EXPECT_EQ(options.address.kind, shell::WebviewAddress::Kind::kExternal);
  // The expected address is rebuilt from the spool file's own path, tying the window to that file.
  const auto own_url = os::file_url_from_path(files[0]);
  ASSERT_TRUE(own_url.ok());
  EXPECT_EQ(options.address.value, *own_url);
  ASSERT_TRUE(options.inner_size.has_value());
  EXPECT_EQ(options.inner_size->width, 800);
  EXPECT_EQ(options.inner_size->height, 1100);
  EXPECT_FALSE(options.visible);
  EXPECT_FALSE(options.title.has_value());
  EXPECT_FALSE(options.min_inner_size.has_value());
  EXPECT_FALSE(options.user_agent.has_value());
  EXPECT_FALSE(options.centred);

  // Completing with a success code and status resolves the call with null, then the window is
  // destroyed and its spool file removed.
  print_and_complete(label, {shell::kSOk, {}}, shell::PrintStatus::kSucceeded);
  EXPECT_EQ(wait_answer(answer), resolved("null"));
  EXPECT_TRUE(windows_gone());
  // Only this call's window is destroyed, and only once.
  EXPECT_EQ(shell_->destroyed_windows(), std::vector<std::string>{label});
  EXPECT_FALSE(shell_->get_window(label).has_value());
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintHtml, ThePrintAsksThePrintServiceWithinTheSetupsRequestLimit) {
  auto answer = call(args("<p>x</p>", "", false), fixed_clock(kNow));
  const std::string label = label_at(kNow);
  wait_window(label);
  // A finished page load is what starts the print job.
  shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
  wait_prints(label, 1);
  std::chrono::milliseconds limit{0};
  // The fake web view records the request limit it was given, read here on its owner's terms
  // through with_webview.
  with_webview(label, [&](testing::FakeWebView& view) { limit = view.request_limit; });
  // The limit passed to the print service must be the fixture's printer_request value.
  EXPECT_EQ(limit, kTestLimits.printer_request);
  auto completed = take_completion(label);
  ASSERT_TRUE(completed);
  // The completion is run on the main thread and waited for before the answer is checked.
  shell_->on_main_and_wait([&] { completed({shell::kSOk, {}}, shell::PrintStatus::kSucceeded); });
  EXPECT_EQ(wait_answer(answer), resolved("null"));
}

TEST_F(PrintHtml, EachCallWritesItsDocumentExactlyToAFileOfItsOwn) {
  // The empty document, the carriage return, tab and multibyte text, and the 8 MiB body each test
  // that the file is written byte for byte.
  const std::vector<std::string> documents = {
      "",
      "<p>one</p>",
      "<!doctype html><p>ünïcödé ✓ 日本語</p>\r\n\t",
      std::string(8 * 1024 * 1024, 'x') + "<p>end</p>",
  };
  std::vector<std::shared_ptr<RecordedAnswer>> answers;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    answers.push_back(
        call(args(documents[i], "", false), fixed_clock(kNow + static_cast<std::int64_t>(i))));
  }
  // All windows are awaited first, so every call is pending at once when files are checked.
  for (std::size_t i = 0; i < documents.size(); ++i)
    wait_window(label_at(kNow + static_cast<std::int64_t>(i)));

  // All the calls are waiting now, each with its window on its own file.
  const auto built = shell_->built_windows();
  ASSERT_EQ(built.size(), documents.size());
  ASSERT_EQ(spool_files().size(), documents.size());
  for (const auto& options : built) {
    // 64-bit: the label holds milliseconds, past what a Windows long holds.
    const std::size_t i = static_cast<std::size_t>(std::stoll(options.label.substr(6)) - kNow);
    ASSERT_LT(i, documents.size());
    // spool_file_at maps the window's URL back to a spool file and yields an empty path when none
    // matches.
    const fs::path file = spool_file_at(options.address.value);
    ASSERT_FALSE(file.empty()) << options.address.value;
    // EXPECT_TRUE on == keeps a failure from printing the 8 MiB string.
    EXPECT_TRUE(read_file(file) == documents[i]) << "document " << i;
  }

  // Every window's load fires before any print is completed, so the jobs overlap.
  for (std::size_t i = 0; i < documents.size(); ++i) {
    shell_->fire_page_load(label_at(kNow + static_cast<std::int64_t>(i)),
                           shell::PageLoadEvent::kFinished);
  }
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::string label = label_at(kNow + static_cast<std::int64_t>(i));
    // Each window must reach exactly one print call before its completion is taken.
    wait_prints(label, 1);
    auto completed = take_completion(label);
    ASSERT_TRUE(completed);
    shell_->on_main_and_wait([&] { completed({shell::kSOk, {}}, shell::PrintStatus::kSucceeded); });
  }
  for (auto& answer : answers) EXPECT_EQ(wait_answer(answer), resolved("null"));
  EXPECT_TRUE(windows_gone());
  EXPECT_TRUE(spool_files().empty());
}

// All calls read the same clock value, so later labels get "-1" and "-2" appended.
TEST_F(PrintHtml, CallsInTheSameMillisecondEachGetALabelOfTheirOwn) {
  // Each label is taken by a window that still exists when the next call
  // comes; every call prints its own document.
  const std::vector<std::string> labels = {label_at(kNow), label_at(kNow) + "-1",
                                           label_at(kNow) + "-2"};
  std::vector<std::shared_ptr<RecordedAnswer>> answers;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    answers.push_back(
        call(args("<p>call " + std::to_string(i) + "</p>", "", true), fixed_clock(kNow)));
    // Waiting for each window before the next call keeps the earlier label occupied, which forces
    // the suffix.
    wait_window(labels[i]);
  }
  const auto built = shell_->built_windows();
  ASSERT_EQ(built.size(), labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Windows are built in call order, each with its expected label.
    EXPECT_EQ(built[i].label, labels[i]);
    const fs::path file = spool_file_at(built[i].address.value);
    ASSERT_FALSE(file.empty()) << built[i].address.value;
    EXPECT_EQ(read_file(file), "<p>call " + std::to_string(i) + "</p>");
  }
  for (const auto& label : labels) {
    print_and_complete(label, {shell::kSOk, {}}, shell::PrintStatus::kSucceeded);
  }
  for (auto& answer : answers) EXPECT_EQ(wait_answer(answer), resolved("null"));
  EXPECT_TRUE(windows_gone());
  EXPECT_TRUE(spool_files().empty());

  // Once the windows are gone their labels are free again.
  auto again = call(args("<p>again</p>", "", true), fixed_clock(kNow));
  wait_window(label_at(kNow));
  print_and_complete(label_at(kNow), {shell::kSOk, {}}, shell::PrintStatus::kSucceeded);
  EXPECT_EQ(wait_answer(again), resolved("null"));
}

TEST_F(PrintHtml, NoMoreThanTheBoundOfPrintWindowsAndTheRestWaitTheirTurnInOrder) {
  // The bound of two print windows is set before any call is made.
  slots_ = runtime::Slots::create(2);
  std::vector<std::shared_ptr<RecordedAnswer>> answers;
  for (std::int64_t i = 0; i < 5; ++i) {
    answers.push_back(call(args("<p>x</p>", "", true), fixed_clock(kNow + i)));
    // Each call is in its place before the next comes.
    if (i < 2) {
      wait_window(label_at(kNow + i));
    } else {
      // Calls past the bound queue instead of building: after call 2 one waits, after call 3 two,
      // after call 4 three.
      ASSERT_TRUE(shell_->wait_until(
          [&] { return slots_->waiting_count() == static_cast<std::size_t>(i - 1); }));
    }
  }
  // The first two calls have their windows; the other three wait, holding no
  // window and no spool file.
  EXPECT_EQ(shell_->built_windows().size(), 2u);
  // Queued calls have written no spool file yet.
  EXPECT_EQ(spool_files().size(), 2u);

  // Each window gone lets the next waiting call in, in the order they came.
  for (std::int64_t i = 0; i < 5; ++i) {
    print_and_complete(label_at(kNow + i), {shell::kSOk, {}}, shell::PrintStatus::kSucceeded);
    EXPECT_EQ(wait_answer(answers[i]), resolved("null"));
    // Finishing call i frees a place, and call i + 2 is the one that gets it.
    if (i + 2 < 5) wait_window(label_at(kNow + i + 2));
    const auto built = shell_->built_windows();
    // Built windows grow by one per finished call: after call 0, three (0, 1, 2); from call 2 on
    // the count stays at five.
    EXPECT_EQ(built.size(), static_cast<std::size_t>(std::min<std::int64_t>(i + 3, 5)));
    for (std::size_t b = 0; b < built.size(); ++b) {
      EXPECT_EQ(built[b].label, label_at(kNow + static_cast<std::int64_t>(b)));
    }
    // At no step are more than two windows alive.
    EXPECT_LE(shell_->live_windows().size(), 2u);
  }
  EXPECT_TRUE(windows_gone());
  // Every place is returned once all calls have ended.
  EXPECT_EQ(slots_->free_count(), 2u);
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintHtml, AWindowThatNeverComesGivesItsPlaceBack) {
  // With one place only, the next call can proceed only if the failed build gives its place back.
  slots_ = runtime::Slots::create(1);
  shell_->fail_next_window_build("the web view could not be created");
  auto failed = call(args("<p>x</p>", "", true), fixed_clock(kNow));
  // The failed build answers "print cancelled" rather than the build's own text.
  EXPECT_EQ(wait_answer(failed), rejected("print cancelled"));
  auto next = call(args("<p>y</p>", "", true), fixed_clock(kNow + 1));
  wait_window(label_at(kNow + 1));
  print_and_complete(label_at(kNow + 1), {shell::kSOk, {}}, shell::PrintStatus::kSucceeded);
  EXPECT_EQ(wait_answer(next), resolved("null"));
  EXPECT_TRUE(windows_gone());
}

TEST_F(PrintHtml, AClockBefore1970GivesTheLabelPrint0) {
  // A clock 5 s before 1970 yields label "print-0" rather than a negative number.
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(-5000));
  wait_window("print-0");
  print_and_complete("print-0", {shell::kSOk, {}}, shell::PrintStatus::kSucceeded);
  EXPECT_EQ(wait_answer(answer), resolved("null"));
}

TEST_F(PrintHtml, AWindowThatFailsToComeIntoBeingAnswersPrintCancelled) {
  // The build is accepted on the worker; it fails on the main thread, which
  // drops the page-load handler and with it the only sender.
  shell_->fail_next_window_build("the web view could not be created");
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(kNow));
  EXPECT_EQ(wait_answer(answer), rejected("print cancelled"));
  EXPECT_TRUE(shell_->built_windows().empty());
  // No window remains under the label after the failed build.
  EXPECT_FALSE(shell_->get_window(label_at(kNow)).has_value());
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintHtml, ABuildRefusedByAnEndedEventLoopAnswersItsTextAndLeavesNoFile) {
  // With the event loop gone, the window build cannot be sent, and the answer is that send
  // failure's text alone.
  shell_->drop_event_loop();
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(kNow));
  EXPECT_EQ(wait_answer(answer), rejected("failed to send message to the webview"));
  EXPECT_FALSE(shell_->get_window(label_at(kNow)).has_value());
  // The refused build leaves no spool file behind.
  EXPECT_TRUE(spool_files().empty());
}

TEST_F(PrintHtml, ASpoolFileThatCannotBeCreatedAnswersTheSystemsText) {
  const fs::path missing_dir = temp_ / "no-such-folder";
  // Pointing the temporary directory variable at a folder that does not exist makes creating the
  // spool file fail.
  testing::set_env(testing::kTempDirVariable, missing_dir.string());
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(kNow));
#ifdef _WIN32
  constexpr int kNoFolder = 3;  // ERROR_PATH_NOT_FOUND
#else
  constexpr int kNoFolder = ENOENT;
  // The system text carries the error number in parentheses, as "(os error 2)".
  EXPECT_EQ(os::os_error_text(ENOENT), "No such file or directory (os error 2)");
#endif
  // The answer is the system's text for the missing folder, with nothing added.
  EXPECT_EQ(wait_answer(answer), rejected(os::os_error_text(kNoFolder)));
  EXPECT_TRUE(shell_->built_windows().empty());
  // The command does not create the missing folder.
  EXPECT_FALSE(fs::exists(missing_dir));
}

TEST_F(PrintHtml, AWindowGoneBeforeItsPageLoadedAnswersPrintCancelled) {
  auto answer = call(args("<p>x</p>", "", true), fixed_clock(kNow));
  wait_window(label_at(kNow));
  // Destroying the window before any page load leaves no one to send a result, so the call is
  // cancelled.
  shell_->destroy_window(label_at(kNow));
  EXPECT_EQ(wait_answer(answer), rejected("print cancelled"));
  EXPECT_TRUE(windows_gone());
  EXPECT_TRUE(spool_files().empty());
}

}  // namespace
}  // namespace lumivane::print_testing
