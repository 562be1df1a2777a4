/*
 * Checks the label text built from a system-clock time. The cases expect "print-" followed by
 * whole milliseconds since the epoch, truncated toward zero, and zero for any earlier time, with a
 * nonzero counter appended after a dash. The last test brackets a label taken from the live clock
 * between two clock readings.
 */
#include "printing/print_window_label.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace lumivane::printing {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using TimePoint = std::chrono::system_clock::time_point;

TEST(PrintWindowLabel, WholeMillisecondsSince1970AndZeroBefore) {
  struct Case {
    TimePoint now;
    const char* label;
  };
  const Case cases[] = {
      {TimePoint(milliseconds(1700000000123)), "print-1700000000123"},
      {TimePoint(milliseconds(1)), "print-1"},
      {TimePoint(microseconds(1999)), "print-1"},  // whole milliseconds only
      {TimePoint(microseconds(999)), "print-0"},
      {TimePoint(), "print-0"},
      {TimePoint(microseconds(-1)), "print-0"},
      {TimePoint(milliseconds(-86400000LL * 365)), "print-0"},
      {TimePoint::min(), "print-0"},
  };
  for (const auto& c : cases) EXPECT_EQ(print_window_label(c.now), c.label);
}

TEST(PrintWindowLabel, LabelsTakenInTheSameMillisecondGetACounter) {
  const TimePoint now(milliseconds(1700000000123));
  // A counter of 0 adds no suffix, so the first label in a millisecond is the same text as the
  // plain one.
  EXPECT_EQ(print_window_label(now, 0), "print-1700000000123");
  EXPECT_EQ(print_window_label(now, 1), "print-1700000000123-1");
  EXPECT_EQ(print_window_label(now, 12), "print-1700000000123-12");
  EXPECT_EQ(print_window_label(TimePoint(), 2), "print-0-2");
}

TEST(PrintWindowLabel, MatchesTheSystemClock) {
  const auto before = std::chrono::system_clock::now();
  const std::string label = print_window_label(std::chrono::system_clock::now());
  const auto after = std::chrono::system_clock::now();
  auto ms = [](TimePoint t) {
    return std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count();
  };
  // substr(6) skips the six characters of "print-", so stoll reads only the number. The label's
  // clock reading is taken between before and after, so its milliseconds must fall between theirs.
  const long long value = std::stoll(label.substr(6));
  EXPECT_EQ(label.substr(0, 6), "print-");
  EXPECT_GE(value, ms(before));
  EXPECT_LE(value, ms(after));
}

}  // namespace
}  // namespace lumivane::printing
