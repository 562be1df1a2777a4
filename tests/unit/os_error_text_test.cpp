/*
 * Checks that an operating-system error number is shown as the system's own message followed by "
 * (os error N)". This holds for known, unknown and negative numbers, and the last-error form reads
 * errno.
 */
#include "os/error_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace lumivane::os {
namespace {

TEST(OsErrorText, SystemMessageThenTheNumber) {
  EXPECT_EQ(os_error_text(2), std::string(std::strerror(2)) + " (os error 2)");
  EXPECT_EQ(os_error_text(13), std::string(std::strerror(13)) + " (os error 13)");
  EXPECT_TRUE(os_error_text(2).ends_with(" (os error 2)"));
}

TEST(OsErrorText, UnknownNumbersStillGiveAText) {
  const std::string text = os_error_text(987654);
  EXPECT_TRUE(text.ends_with(" (os error 987654)")) << text;
  // The text is longer than the suffix alone, so even an unknown number gets some message in
  // front.
  EXPECT_GT(text.size(), std::string(" (os error 987654)").size());
  EXPECT_TRUE(os_error_text(-1).ends_with(" (os error -1)"));
}

TEST(OsErrorText, LastErrorIsErrno) {
  errno = ENOENT;
  EXPECT_EQ(last_os_error_text(), os_error_text(ENOENT));
}

}  // namespace
}  // namespace lumivane::os
