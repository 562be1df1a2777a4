/*
 * Drives the system's reg and regedit tools through run_program to delete, create or import the
 * language key. Each helper turns the child's result into a harness check, so a failure is
 * recorded against the running test and printed with the child's error text, or with its exit
 * status and output.
 */
#include "registry_tools.hpp"

#include "test_harness.hpp"
#include "test_support.hpp"

namespace lumivane::wintest {

namespace {

// Tells apart two failures: the child could not be started at all, or it ran and exited with a
// non-zero status.
bool succeeded(const Result<os::win32::ChildOutput>& run, std::string_view what) {
  if (!run) return check(false, what, __FILE__, __LINE__, "  " + run.error().text);
  return check(run->exit_code == 0, what, __FILE__, __LINE__,
               "  exit status " + std::to_string(run->exit_code) + ": " + run->standard_output +
                   run->standard_error);
}

}  // namespace

bool delete_language_key() {
  // The key may be missing already: reg delete then fails, which is fine.
  (void)run_program("reg", {"delete", kLanguageKeyPath, "/f"});
  return true;
}

bool reg_add_language(std::string_view type, std::string_view data) {
  if (type.empty())
    return succeeded(run_program("reg", {"add", kLanguageKeyPath, "/f"}), "reg add");
  return succeeded(run_program("reg", {"add", kLanguageKeyPath, "/v", "Language", "/t",
                                       std::string(type), "/d", std::string(data), "/f"}),
                   "reg add");
}

bool regedit_import(std::string_view fixture_name) {
  const auto path = test_program_dir() / "fixtures" / "language" / fixture_name;
  return succeeded(run_program("regedit", {"/s", utf8(path)}), "regedit /s");
}

}  // namespace lumivane::wintest
