// The fatal exit, seen from a parent process: the message on standard error
// and the fail-fast status.

#include "test_harness.hpp"
#include "test_support.hpp"

namespace lumivane::wintest {

WIN_TEST(fatal_exit_fails_fast_with_the_message_on_standard_error) {
  constexpr std::uint32_t kStatusStackBufferOverrun = 0xC0000409;
  const std::string message = "Failed to setup app: error encountered during setup hook: boom";
  auto run = run_program(utf8(test_program_path()), {"--fatal-exit", message});
  if (!EXPECT_TRUE(run.ok())) return;
  EXPECT_EQ(run->exit_code, kStatusStackBufferOverrun);
  EXPECT_EQ(run->standard_error, message + "\n");
  EXPECT_EQ(run->standard_output, std::string());
}

}  // namespace lumivane::wintest
