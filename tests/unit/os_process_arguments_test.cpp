// The process's own arguments, as the self-updater passes them on.

#include <gtest/gtest.h>

#include "os/process_arguments.hpp"

namespace lumivane::os {
namespace {

TEST(OsProcessArguments, AreTheArgumentsAfterTheProgramPath) {
  // GoogleTest keeps the arguments main() received, its own flags included.
  auto expected = ::testing::internal::GetArgvs();
  ASSERT_FALSE(expected.empty());
  expected.erase(expected.begin());
  EXPECT_EQ(process_arguments(), expected);
}

}  // namespace
}  // namespace lumivane::os
