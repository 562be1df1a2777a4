#include "os/win32/shell_open.hpp"

#include <windows.h>
// windows.h first: shellapi.h and objbase.h need its types.
#include <objbase.h>
#include <shellapi.h>

#include <cstdint>

#include "os/error_text.hpp"

namespace lumivane::os::win32 {

Result<void> shell_open(const std::wstring& file, const std::wstring& parameters) {
  // The shell may hand the start to an extension that needs COM. A thread
  // whose COM is already set up otherwise keeps it (the call then fails
  // harmlessly and is not undone).
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // NOASYNC: the process may end right after the call returns.
  // FLAG_NO_UI: a failure is reported to the caller, never in a dialog.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  const BOOL started = ShellExecuteExW(&info);
  const DWORD error = GetLastError();
  if (SUCCEEDED(com)) CoUninitialize();
  if (started) return success();
  if (error != ERROR_SUCCESS) return make_error(os_error_text(static_cast<int>(error)));
  return make_error("the shell could not start it (code " +
                    std::to_string(reinterpret_cast<std::uintptr_t>(info.hInstApp)) + ")");
}

}  // namespace lumivane::os::win32
