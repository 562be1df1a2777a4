#pragma once
// What the Windows test's stand-in programs (fake PowerShell, fake installer)
// share: reading their instructions from the environment, and the program's
// own UTF-16 to UTF-8 conversion for what they record.

#include <windows.h>

#include <string>

#include "os/win32/wide_text.hpp"

namespace lumivane::wintest {

// The variable's value; empty when it is unset or too long.
inline std::wstring variable(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
  return length > 0 && length < 32768 ? std::wstring(buffer, length) : std::wstring();
}

inline std::string utf8(const std::wstring& text) {
  return os::win32::to_utf8(text);
}

}  // namespace lumivane::wintest
