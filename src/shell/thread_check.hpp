#pragma once
// A check, in builds made for testing, that an object bound to one thread (a
// web view's reply handle, made on the main thread) is released on that
// thread. Release builds leave it out.

#include <string_view>
#include <thread>

namespace lumivane::shell {

#ifdef LUMIVANE_THREAD_CHECKS
inline constexpr bool kThreadChecks = true;
#else
inline constexpr bool kThreadChecks = false;
#endif

// With the checks on, ends the program with a message naming `what` when the
// calling thread is not `owner`.
void expect_owner_thread(std::thread::id owner, std::string_view what);

}  // namespace lumivane::shell
