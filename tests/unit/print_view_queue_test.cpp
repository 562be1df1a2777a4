#include "shell/print_view_queue.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace lumivane::shell {
namespace {

struct TestPrint {
  int id = 0;
};
using Queue = PrintViewQueue<TestPrint>;

// Runs a script of events on a fresh queue and writes down each decision.
// Events: "add N"; "start" (no page loading) or "start~" (a page loading);
// "answer" (a printer found), "answer-none" (none found) or "answer~" (found,
// a page loading by then); "call" and "return" around the print call;
// "defer X" (an action that writes "ran-X"); "finish" or "finish-blank"
// (nothing laid out); "reported"; "idle" or "idle~".
std::string run(const std::string& script) {
  Queue queue;
  std::optional<TestPrint> under_way;
  std::vector<std::string> trace;
  std::istringstream events(script);
  std::string event;
  while (events >> event) {
    if (event == "add") {
      int id = 0;
      events >> id;
      queue.add(TestPrint{id});
    } else if (event == "start" || event == "start~") {
      if (queue.start_next(event == "start~") == Queue::Next::kWait) {
        trace.push_back("wait");
      } else {
        trace.push_back("look-up-" + std::to_string(queue.looked_up()->id));
      }
    } else if (event == "answer" || event == "answer-none" || event == "answer~") {
      auto answered = queue.printer_answered(event != "answer-none", event == "answer~");
      switch (answered.answer) {
        case Queue::Answer::kNoneLookedUp:
          trace.push_back("none");
          break;
        case Queue::Answer::kBackInLine:
          trace.push_back("back-in-line");
          break;
        case Queue::Answer::kUnavailable:
          trace.push_back("unavailable-" + std::to_string(answered.print->id));
          break;
        case Queue::Answer::kPrint:
          trace.push_back("print-" + std::to_string(answered.print->id));
          under_way = answered.print;
          break;
      }
    } else if (event == "call") {
      queue.print_call_begins();
    } else if (event == "return") {
      for (auto& action : queue.print_call_returned()) action();
    } else if (event == "defer") {
      std::string name;
      events >> name;
      std::function<void()> action = [&trace, name] { trace.push_back("ran-" + name); };
      if (queue.outside_print_call(action) == Queue::Outside::kNow) action();
    } else if (event == "finish" || event == "finish-blank") {
      const int id = under_way->id;
      const bool retry =
          queue.print_finished(event == "finish-blank", *under_way) == Queue::Finish::kRetry;
      trace.push_back((retry ? "retry-" : "report-") + std::to_string(id));
    } else if (event == "reported") {
      queue.reported();
    } else if (event == "idle" || event == "idle~") {
      trace.push_back(queue.idle(event == "idle~") ? "idle" : "not-idle");
    } else {
      ADD_FAILURE() << "unknown event " << event;
    }
  }
  std::string joined;
  for (const auto& word : trace) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

TEST(PrintViewQueue, Transitions) {
  struct Case {
    const char* script;
    const char* decisions;
  };
  const std::vector<Case> cases = {
      {"idle start", "idle wait"},
      {"add 1 idle start answer call return finish reported idle",
       "not-idle look-up-1 print-1 report-1 idle"},
      // One at a time, in the order asked.
      {"add 1 add 2 start start answer call return finish start reported start",
       "look-up-1 wait print-1 report-1 wait look-up-2"},
      // Never while a page loads, nor idle then.
      {"add 1 start~ idle~ start", "wait not-idle look-up-1"},
      {"idle~", "not-idle"},
      // A load begun during the look-up puts the print back, first in line.
      {"add 1 add 2 start answer~ idle start answer",
       "look-up-1 back-in-line not-idle look-up-1 print-1"},
      // No printer: reported unavailable, busy until reported.
      {"add 1 add 2 start answer-none start reported start",
       "look-up-1 unavailable-1 wait look-up-2"},
      {"answer", "none"},
      // Nothing laid out: once more first in line, then reported as it ended.
      {"add 1 add 2 start answer call return finish-blank start answer call return finish-blank",
       "look-up-1 print-1 retry-1 look-up-1 print-1 report-1"},
      // A retried print that went back in line for a load keeps its one retry.
      {"add 1 start answer call return finish-blank start answer~ start answer call return "
       "finish-blank",
       "look-up-1 print-1 retry-1 look-up-1 back-in-line look-up-1 print-1 report-1"},
      {"add 1 start answer call return finish", "look-up-1 print-1 report-1"},
      // Actions wait for the print call to return, in their order; not
      // otherwise.
      {"defer a add 1 start answer call defer b defer c idle return defer d",
       "ran-a look-up-1 print-1 not-idle ran-b ran-c ran-d"},
      // Printing, though the call has returned: not idle until finished.
      {"add 1 start answer call return idle finish idle reported idle",
       "look-up-1 print-1 not-idle report-1 not-idle idle"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.script), c.decisions) << c.script;
  }
}

}  // namespace
}  // namespace lumivane::shell
