// A stand-in for an installer and for msiexec.exe: a windowed program (no
// console) that writes the path of its own executable and its whole command
// line, one a line, to the file named by LUMIVANE_FAKE_INSTALLER_RECORD. It
// writes a side file first and renames it, so a reader never sees half a
// record.

#include <windows.h>

#include <string>

#include "fake_program.hpp"

using lumivane::wintest::utf8;
using lumivane::wintest::variable;

int wmain() {
  const std::wstring record = variable(L"LUMIVANE_FAKE_INSTALLER_RECORD");
  if (record.empty()) return 1;
  wchar_t own[32768];
  const DWORD length = GetModuleFileNameW(nullptr, own, 32768);
  const std::string text = utf8(std::wstring(own, length)) + "\n" + utf8(GetCommandLineW()) + "\n";

  const std::wstring side = record + L".part";
  HANDLE file = CreateFileW(side.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != text.size()) return 1;
  return MoveFileExW(side.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
