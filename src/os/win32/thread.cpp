#include "os/thread.hpp"

#include <windows.h>

#include <memory>
#include <string>

#include "os/error_text.hpp"
#include "os/win32/unique_handle.hpp"
#include "os/win32/wide_text.hpp"

namespace lumivane::os {
namespace {

// SetThreadDescription (Windows 10, version 1607 and later) is looked up at
// run time: these headers do not declare it, and an older system has none.
using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

void describe_current_thread(std::string_view name) {
  static const auto set_description =
      reinterpret_cast<SetThreadDescriptionFunction>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description != nullptr) {
    (void)set_description(GetCurrentThread(), win32::to_wide(name).c_str());
  }
}

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

DWORD WINAPI thread_main(void* data) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(data));
  describe_current_thread(start->name);
  start->body();
  return 0;
}

}  // namespace

Result<void> run_on_thread_and_wait(std::size_t stack_bytes, std::string_view name,
                                    std::function<void()> body) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::string(name), std::move(body)});
  // The size reserves address space; pages are committed as the stack grows.
  win32::UniqueHandle thread(CreateThread(nullptr, stack_bytes, &thread_main, start.get(),
                                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) return make_error(last_os_error_text());
  start.release();  // the thread owns it now
  WaitForSingleObject(thread.get(), INFINITE);
  return success();
}

void name_current_thread(std::string_view name) {
  describe_current_thread(name);
}

// A thread description leaves the process's name alone.
void name_main_thread(std::string_view name) {
  describe_current_thread(name);
}

}  // namespace lumivane::os
