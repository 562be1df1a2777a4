// The invoke key from the system's random source, made by two separate runs of
// the test program.

#include <string>

#include "os/win32/random_source.hpp"
#include "support/test_environment.hpp"
#include "test_harness.hpp"
#include "test_support.hpp"

namespace lumivane::wintest {

namespace {

constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

std::string invoke_key_of_a_new_run() {
  auto run = run_program(utf8(test_program_path()), {"--invoke-key"});
  check(run && run->exit_code == 0, "the key run succeeds", __FILE__, __LINE__,
        run ? run->standard_error : run.error().text);
  return run ? run->standard_output : std::string();
}

}  // namespace

WIN_TEST(invoke_key_is_new_z85_text_in_every_run) {
  const std::string first = invoke_key_of_a_new_run();
  const std::string second = invoke_key_of_a_new_run();
  for (const std::string& key : {first, second}) {
    EXPECT_EQ(key.size(), 20u);
    EXPECT_TRUE(key.find_first_not_of(kZ85Alphabet) == std::string::npos);
  }
  EXPECT_TRUE(first != second);
  // Wine 8 has no ProcessPrng; Windows 10 and later have it.
  const auto source = os::win32::random_source();
  std::printf("random source: %s\n",
              source == os::win32::RandomSource::kProcessPrng ? "ProcessPrng" : "BCryptGenRandom");
  if (!testing::running_under_wine()) EXPECT_TRUE(source == os::win32::RandomSource::kProcessPrng);
}

}  // namespace lumivane::wintest
