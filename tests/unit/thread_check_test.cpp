// The check that a web-view object is released on the thread that owns it:
// on in the builds that are tested.

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "shell/thread_check.hpp"
#include "support/fatal_exit_status.hpp"

namespace lumivane::shell {
namespace {

TEST(ThreadCheckDeathTest, ReleaseOffTheOwningThreadEndsTheProgram) {
  if (!kThreadChecks) GTEST_SKIP() << "thread checks are off in this build";
  const auto owner = std::this_thread::get_id();
  expect_owner_thread(owner, "a reply handle");  // the owner itself: nothing happens
  EXPECT_EXIT(std::thread([owner] { expect_owner_thread(owner, "a reply handle"); }).join(),
              testing::ended_by_fatal_exit(),
              "a reply handle released off the thread that owns it");
}

}  // namespace
}  // namespace lumivane::shell
