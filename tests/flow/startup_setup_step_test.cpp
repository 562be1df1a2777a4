// The setup step as the window shell runs it at the event loop's first ready
// event: once, on the main thread, and a failure ends the process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

#include "app/setup_app.hpp"
#include "flow/startup_shell.hpp"
#include "support/fatal_exit_status.hpp"
#include "support/scripted_shell.hpp"
#include "unit/scoped_user_hive.hpp"

namespace lumivane {
namespace {

using testing::ScriptedShell;
using testing::startup_shell;
using testing_support::ScopedUserHive;

// The event loop's ready event, on the shell's main thread.
void fire_ready(ScriptedShell& shell) {
  shell.on_main_and_wait([&] { shell.on_ready(shell.handle()); });
}

std::atomic<int> setup_calls{0};
std::atomic<bool> setup_on_main_thread{false};

Result<void> counting_setup(const shell::AppHandle& app) {
  ++setup_calls;
  setup_on_main_thread = app.shell()->is_main_thread();
  return app::setup_app(app);
}

TEST(StartupSetupStep, RunsOnceOnTheMainThreadHoweverOftenReadyFires) {
  ScopedUserHive hive;
  setup_calls = 0;
  auto shell = startup_shell(&counting_setup);
  EXPECT_TRUE(shell->live_windows().empty());

  fire_ready(*shell);
  fire_ready(*shell);

  EXPECT_EQ(setup_calls, 1);
  EXPECT_TRUE(setup_on_main_thread);
  // A second run would have failed on the taken label "main" and ended the
  // process; one window stands.
  ASSERT_EQ(shell->built_windows().size(), 1u);
  EXPECT_EQ(shell->built_windows()[0].address.value, "index.html?lang=en");
}

TEST(StartupSetupStepDeathTest, AFailedSetupEndsTheProcessWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The whole line, exactly: at the start of the output or after a line end.
  // A matcher rather than "(^|\n)...": Windows builds of GoogleTest have only
  // its simple regular expressions, without groups or alternatives.
  const std::string line =
      "Failed to setup app: error encountered during setup hook: cannot create the main window\n";
  EXPECT_EXIT(
      {
        ScopedUserHive hive;
        auto shell = startup_shell(&app::setup_app);
        shell->fail_next_window_build("cannot create the main window");
        fire_ready(*shell);
        std::exit(0);
      },
      testing::ended_by_fatal_exit(),
      ::testing::AnyOf(::testing::StartsWith(line), ::testing::HasSubstr("\n" + line)));
}

}  // namespace
}  // namespace lumivane
