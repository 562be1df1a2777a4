// Thread names: a thread description for the main thread and for a started
// thread, which also runs with the stack reservation it was given.

#include <windows.h>

#include <string>

#include "os/thread.hpp"
#include "os/win32/wide_text.hpp"
#include "test_harness.hpp"

namespace lumivane::wintest {
namespace {

using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);

// The calling thread's description, or "(none)" where the system keeps none.
std::string current_thread_description() {
  static const auto get_description =
      reinterpret_cast<GetThreadDescriptionFunction>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (get_description == nullptr) return "(none)";
  PWSTR text = nullptr;
  if (FAILED(get_description(GetCurrentThread(), &text))) return "(none)";
  std::string description = os::win32::to_utf8(text);
  LocalFree(text);
  return description;
}

}  // namespace

WIN_TEST(the_main_thread_is_described_as_main) {
  os::name_main_thread("main");
  EXPECT_EQ(current_thread_description(), std::string("main"));
}

WIN_TEST(a_started_thread_bears_its_name_and_has_ended_on_return) {
  std::string seen;
  bool ran = false;
  auto started = os::run_on_thread_and_wait(8 * 1024 * 1024, "app-context", [&] {
    seen = current_thread_description();
    ran = true;
  });
  if (!EXPECT_TRUE(started.ok())) return;
  EXPECT_TRUE(ran);
  EXPECT_EQ(seen, std::string("app-context"));
}

}  // namespace lumivane::wintest
