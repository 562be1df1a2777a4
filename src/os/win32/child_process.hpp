#pragma once
// Runs a program to its end and captures what it writes.
//
// A program given by a bare name is found as program_search.hpp describes: the
// system's usual search without the current folder (".exe" is added to a name
// without an extension), and the command line still begins with the name as
// given. A name with a folder part is used as it is. Its standard input is the
// null device, so it reads end of input at once; its standard output and
// standard error are one pipe each, both read to their end at the same time
// while the child runs, so a child that fills one pipe never stalls. The child
// inherits the environment, the working directory and no handle but those
// three. Every handle and pipe end is closed on every path before the call
// returns.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lumivane::os::win32 {

struct ChildOutput {
  std::uint32_t exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;

// `creation_flags` are CreateProcessW's (kCreateNoWindow: no console window).
// The error is the operating-system error's text ("<message> (os error <n>)")
// when the child cannot be started, a pipe cannot be read, or the wait or its
// exit status fails; or a text naming a program name or argument that cannot
// be written on a command line.
Result<ChildOutput> run_child_process(std::string_view program,
                                      std::span<const std::string> arguments,
                                      std::uint32_t creation_flags);

}  // namespace lumivane::os::win32
