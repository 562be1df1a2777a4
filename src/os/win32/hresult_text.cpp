/*
 * Describes a failed COM call: the description left in the thread's error object wins, else the
 * system message for the code, and hresult_text formats the code with it.
 */
#include "os/win32/hresult_text.hpp"

#include <windows.h>
// windows.h first: oleauto.h needs its types.
#include <oleauto.h>

#include "base/hresult_text.hpp"
#include "os/win32/system_message.hpp"
#include "os/win32/wide_text.hpp"

namespace lumivane::os::win32 {

namespace {

std::string error_object_description() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands over the object and clears it, so only the first call after a failure sees
  // it; S_FALSE means there is none.
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return {};
  std::string description;
  BSTR text = nullptr;
  if (SUCCEEDED(info->GetDescription(&text)) && text != nullptr) {
    // SysStringLen gives the BSTR's full length; the text is freed once converted.
    description = to_utf8(std::wstring_view(text, SysStringLen(text)));
    SysFreeString(text);
  }
  info->Release();
  return description;
}

}  // namespace

std::string hresult_description(std::uint32_t code) {
  std::string description = error_object_description();
  if (description.empty()) description = system_message(code);
  return description;
}

std::string hresult_error_text(std::uint32_t code) {
  return hresult_text(code, hresult_description(code));
}

}  // namespace lumivane::os::win32
