#pragma once
// The order of one web view's prints, apart from the web view itself: which
// print starts and when, what a print that ended goes on to, and what must
// wait for the backend's print call to return. The backend asks, does what
// the returned decision says, and tells the queue what happened; whether a
// page is loading is an input it passes in, as a clock would be.
//
// One print at a time: from the moment its printer is looked up until it has
// been reported (or gone back in line), the queue is busy and starts no other.
// None starts while a page loads. A print that found nothing laid out to print
// goes first in line once more; a second time it is reported as it ended.
// Main thread only.

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace lumivane::shell {

template <class Print>
class PrintViewQueue {
 public:
  // A print asked for: last in line.
  void add(Print print) { waiting_.push_back(Entry{std::move(print), false}); }

  enum class Next {
    kWait,           // one is under way, none waits, or a page is loading
    kLookUpPrinter,  // the first in line is out of line now: look up its printer
  };
  Next start_next(bool loading) {
    if (busy_ || waiting_.empty() || loading) return Next::kWait;
    busy_ = true;
    looking_up_ = std::move(waiting_.front());
    waiting_.pop_front();
    return Next::kLookUpPrinter;
  }

  // The print whose printer is being looked up; null when there is none.
  Print* looked_up() { return looking_up_ ? &looking_up_->print : nullptr; }

  enum class Answer {
    kNoneLookedUp,  // nothing to do
    kBackInLine,    // a page began loading meanwhile: first in line again
    kUnavailable,   // no printer: report the print (in `print`), then reported()
    kPrint,         // print it (in `print`) between print_call_begins and _returned
  };
  struct Answered {
    Answer answer;
    std::optional<Print> print;
  };
  // The printer look-up has ended: `has_printer` when it found one.
  Answered printer_answered(bool has_printer, bool loading) {
    if (!looking_up_) return {Answer::kNoneLookedUp, std::nullopt};
    Entry entry = std::move(*looking_up_);
    looking_up_.reset();
    if (loading) {
      waiting_.push_front(std::move(entry));
      busy_ = false;
      return {Answer::kBackInLine, std::nullopt};
    }
    if (!has_printer) return {Answer::kUnavailable, std::move(entry.print)};
    under_way_retried_ = entry.retried;
    return {Answer::kPrint, std::move(entry.print)};
  }

  // Around the backend's call that starts a print, which may run the main
  // loop: what must not happen inside it waits until it has returned.
  void print_call_begins() {
    ++printing_;
    in_print_call_ = true;
  }
  // The actions that waited for the call, in the order they came.
  std::vector<std::function<void()>> print_call_returned() {
    in_print_call_ = false;
    return std::exchange(after_print_call_, {});
  }

  enum class Outside {
    kNow,       // the caller runs the action now
    kDeferred,  // kept (moved from `action`) until print_call_returned
  };
  Outside outside_print_call(std::function<void()>& action) {
    if (!in_print_call_) return Outside::kNow;
    after_print_call_.push_back(std::move(action));
    return Outside::kDeferred;
  }

  enum class Finish {
    kReport,  // report it, then reported()
    kRetry,   // taken back (moved from `print`): first in line again
  };
  // The print under way has ended; `nothing_laid_out` when it found no page
  // to print.
  Finish print_finished(bool nothing_laid_out, Print& print) {
    --printing_;
    if (!nothing_laid_out || under_way_retried_) return Finish::kReport;
    waiting_.push_front(Entry{std::move(print), true});
    busy_ = false;
    return Finish::kRetry;
  }

  // The print that ended has been reported: the next one may start.
  void reported() { busy_ = false; }

  // No print is waiting, under way or finishing, and no page is loading.
  bool idle(bool loading) const {
    return !busy_ && !in_print_call_ && waiting_.empty() && printing_ == 0 && !loading;
  }

 private:
  struct Entry {
    Print print;
    bool retried;
  };

  bool busy_ = false;
  // Prints the backend has started and not yet seen finish.
  int printing_ = 0;
  bool in_print_call_ = false;
  bool under_way_retried_ = false;
  std::vector<std::function<void()>> after_print_call_;
  std::optional<Entry> looking_up_;
  std::deque<Entry> waiting_;
};

}  // namespace lumivane::shell
