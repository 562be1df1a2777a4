#pragma once
// How a death test recognises the os layer's fatal exit: a SIGABRT on POSIX,
// fail-fast's STATUS_STACK_BUFFER_OVERRUN (0xC0000409) as the exit status on
// Windows.

#include <gtest/gtest.h>

#include <csignal>

namespace lumivane::testing {

inline auto ended_by_fatal_exit() {
#ifdef _WIN32
  return ::testing::ExitedWithCode(static_cast<int>(0xC0000409u));
#else
  return ::testing::KilledBySignal(SIGABRT);
#endif
}

}  // namespace lumivane::testing
