// The setup step on the scripted shell: the main window in the language of the
// user's hive file, then the update task; a failed window build starts nothing.

#include <gtest/gtest.h>

#include <string>

#include "app/setup_app.hpp"
#include "flow/startup_shell.hpp"
#include "support/scripted_shell.hpp"
#include "unit/scoped_user_hive.hpp"
#include "version.hpp"

namespace lumivane {
namespace {

using testing::ScriptedShell;
using testing::startup_shell;
using testing_support::reg_file;
using testing_support::ScopedUserHive;

std::string language_hive(const std::string& value) {
  return reg_file("[HKEY_CURRENT_USER\\Software\\Lumivane\\Desktop]\r\n\"Language\"=\"" + value +
                  "\"\r\n");
}

// Runs the setup step on the shell's main thread, as the event loop does.
Result<void> run_setup(ScriptedShell& shell) {
  Result<void> result = make_error("the setup step did not run");
  shell.on_main_and_wait([&] { result = app::setup_app(shell.handle()); });
  return result;
}

bool has_eval_on(const ScriptedShell& shell, const std::string& label) {
  for (const auto& [target, script] : shell.evals()) {
    if (target == label) return true;
  }
  return false;
}

TEST(StartupMainWindow, OneMainWindowOnTheStartPageInTheHiveLanguage) {
  struct Case {
    const char* hive_value;  // nullptr: no hive file at all
    const char* code;
  };
  for (const Case& c : {Case{nullptr, "en"}, Case{"1036", "fr"}, Case{"2070", "pt"},
                        Case{"1034", "es"}, Case{"1033", "en"}}) {
    SCOPED_TRACE(c.hive_value ? c.hive_value : "no hive file");
    ScopedUserHive hive;
    if (c.hive_value) hive.write(language_hive(c.hive_value));
    auto shell = startup_shell();
    ASSERT_TRUE(shell->built_windows().empty());

    auto result = run_setup(*shell);
    ASSERT_TRUE(result.ok()) << result.error().text;

    const auto built = shell->built_windows();
    ASSERT_EQ(built.size(), 1u);
    const shell::WindowOptions& main = built[0];
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.address.kind, shell::WebviewAddress::Kind::kBuiltIn);
    EXPECT_EQ(main.address.value, std::string("index.html?lang=") + c.code);
    EXPECT_EQ(main.title, "Lumivane");
    ASSERT_TRUE(main.inner_size.has_value());
    EXPECT_EQ(main.inner_size->width, 1280);
    EXPECT_EQ(main.inner_size->height, 840);
    ASSERT_TRUE(main.min_inner_size.has_value());
    EXPECT_EQ(main.min_inner_size->width, 1024);
    EXPECT_EQ(main.min_inner_size->height, 640);
    EXPECT_TRUE(main.centred);
    EXPECT_TRUE(main.quits_on_close);
    EXPECT_TRUE(main.visible);
    EXPECT_EQ(main.user_agent,
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/124.0 Safari/537.36 Edg/124.0 LumivaneDesktop/" LUMIVANE_VERSION_LITERAL);
    EXPECT_EQ(shell->live_windows(), std::vector<std::string>{"main"});

    // The navigation filter sits on the main web view: the built-in pages pass,
    // a plain-http page elsewhere is refused (without a filter every
    // navigation would pass).
    EXPECT_TRUE(shell->on_navigation("main", "lumivane://localhost/index.html?lang=en"));
    EXPECT_FALSE(shell->on_navigation("main", "http://example.org/"));

    // The update task reports to the start page in the main window.
    EXPECT_TRUE(shell->wait_until([&] { return has_eval_on(*shell, "main"); }));
  }
}

TEST(StartupMainWindow, AFailedBuildIsReturnedAndStartsNoUpdateTask) {
  ScopedUserHive hive;
  hive.write(language_hive("1036"));
  auto shell = startup_shell();
  shell->fail_next_window_build("failed to create the web view");

  Result<void> result = success();
  long handles_before = 0;
  long handles_after = 0;
  shell->on_main_and_wait([&] {
    const shell::AppHandle app = shell->handle();
    handles_before = shell.use_count();
    result = app::setup_app(app);
    handles_after = shell.use_count();
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "failed to create the web view");
  EXPECT_TRUE(shell->built_windows().empty());
  EXPECT_TRUE(shell->live_windows().empty());
  EXPECT_FALSE(shell->get_window("main").has_value());

  // Nothing holds the application any more: the filter went with the failed
  // build and no task took a handle. A task that had already run to its end
  // would have handed its script to the main thread first; the round trip
  // below lets such a script land before the evaluations are read.
  EXPECT_EQ(handles_after, handles_before);
  shell->on_main_and_wait([] {});
  EXPECT_TRUE(shell->evals().empty());

  // The label is free again: a later build of "main" succeeds.
  auto retry = run_setup(*shell);
  EXPECT_TRUE(retry.ok()) << retry.error().text;
  EXPECT_EQ(shell->built_windows().size(), 1u);
}

TEST(StartupMainWindow, OnlyTheMainWindowEndsTheEventLoopWhenItGoes) {
  ScopedUserHive hive;
  hive.write(language_hive("1033"));
  auto shell = startup_shell();
  ASSERT_TRUE(run_setup(*shell).ok());
  shell::WindowOptions other;
  other.label = "print-1";
  other.visible = false;
  shell->on_main_and_wait([&] { ASSERT_TRUE(shell->handle().build_window(other).ok()); });

  shell->on_main_and_wait([&] { shell->get_window("print-1")->destroy(); });
  shell->on_main_and_wait([] {});
  EXPECT_EQ(shell->loop_quits(), 0);
  shell->on_main_and_wait([&] { shell->get_window("main")->destroy(); });
  shell->on_main_and_wait([] {});
  EXPECT_EQ(shell->loop_quits(), 1);
}

}  // namespace
}  // namespace lumivane
