// The fatal exit on Windows: the message to standard error, written straight
// to the handle (no C runtime buffer to flush), then fail-fast with
// FAST_FAIL_FATAL_APP_EXIT. Fail-fast skips exception handlers, unwinding and
// clean-up and reports STATUS_STACK_BUFFER_OVERRUN (0xC0000409) to the parent.

#include "os/fatal_exit.hpp"

#include <windows.h>

#include <algorithm>

namespace lumivane::os {

namespace {

constexpr unsigned kFastFailFatalAppExit = 7;

void write_all(HANDLE out, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    if (!WriteFile(out, data, chunk, &written, nullptr) || written == 0) return;
    data += written;
    size -= written;
  }
}

// The headers of this toolchain do not declare __fastfail; this is its body:
// interrupt 0x29 with the code in ecx.
[[noreturn]] void fast_fail(unsigned code) {
  __asm__ volatile("int $0x29" : : "c"(code) : "memory");
  // Not reached on a system that knows the interrupt; elsewhere end the
  // process with the same status.
  TerminateProcess(GetCurrentProcess(), 0xC0000409u);
  __builtin_unreachable();
}

}  // namespace

void fatal_exit(std::string_view message) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err != nullptr && err != INVALID_HANDLE_VALUE) {
    write_all(err, message.data(), message.size());
    write_all(err, "\n", 1);
  }
  fast_fail(kFastFailFatalAppExit);
}

}  // namespace lumivane::os
