#pragma once
// Where a program named without a folder is taken from: the system's usual
// search for an executable (the folder of this program, the system folder, the
// Windows folder, then the folders of PATH, in that order), except that the
// current folder is never looked in. A program file planted in whatever folder
// the process happens to run in is thus never started in place of the real one.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lumivane::os::win32 {

// True when `name` has no folder part (no "\", "/" or drive colon).
bool is_bare_program_name(std::wstring_view name);

// The full path of the first file `name` found in those folders; ".exe" is
// added to a name without an extension. A PATH entry that is not an absolute
// path (it would be read against the current folder) is skipped. Fails with
// the operating-system error's text for "file not found" when no folder has it.
Result<std::wstring> find_program(std::wstring_view name);

}  // namespace lumivane::os::win32
