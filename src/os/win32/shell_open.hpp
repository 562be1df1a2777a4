#pragma once
// Hands a file, a folder or an address to the Windows shell's "open" verb
// (ShellExecuteExW): the shell starts the program itself, or the one the
// user's settings associate with the file type or address scheme, and asks for
// elevation when a program's manifest requires it.

#include <string>

#include "base/result.hpp"

namespace lumivane::os::win32 {

// Returns once the shell has started it; `parameters` (a command line's
// arguments, or empty) go to a program. A failure is returned as the
// operating-system error's text, never shown in a dialog.
Result<void> shell_open(const std::wstring& file, const std::wstring& parameters);

}  // namespace lumivane::os::win32
