// Operating-system and COM error texts. The system's wording is not asserted
// (it differs between Windows, Wine and languages); the form is.

#include <windows.h>
// windows.h first: oleauto.h needs its types.
#include <oleauto.h>

#include <string>

#include "base/hresult_text.hpp"
#include "os/error_text.hpp"
#include "os/win32/hresult_text.hpp"
#include "test_harness.hpp"

namespace lumivane::wintest {

WIN_TEST(os_error_text_is_the_system_message_and_the_number) {
  for (int code : {2, 5, 87}) {
    const std::string text = os::os_error_text(code);
    const std::string suffix = " (os error " + std::to_string(code) + ")";
    check(text.ends_with(suffix), text, __FILE__, __LINE__);
    const std::string message = text.substr(0, text.size() - suffix.size());
    check(!message.empty() && message.find_first_of("\r\n") == std::string::npos &&
              message.back() != ' ',
          "one line, no trailing blank: " + text, __FILE__, __LINE__);
  }
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(os::last_os_error_text(), os::os_error_text(5));
  EXPECT_EQ(os::os_error_text(0x3FFFFFF0),
            std::string("Unknown error 1073741808 (os error 1073741808)"));
}

WIN_TEST(hresult_text_forms) {
  EXPECT_EQ(hresult_text(0x80004002, "No such interface supported"),
            std::string("No such interface supported (0x80004002)"));
  EXPECT_EQ(hresult_text(0x80004003, ""), std::string("0x80004003"));
  EXPECT_EQ(hresult_text(0x8007000E, ""), std::string("0x8007000E"));

  // Wine has no message for E_NOINTERFACE; Windows has one. Either way the
  // code ends the text.
  const std::string no_interface = os::win32::hresult_error_text(0x80004002);
  check(no_interface == "0x80004002" || no_interface.ends_with(" (0x80004002)"), no_interface,
        __FILE__, __LINE__);
}

WIN_TEST(hresult_text_takes_the_description_from_the_error_object) {
  ICreateErrorInfo* create = nullptr;
  if (!EXPECT_TRUE(SUCCEEDED(CreateErrorInfo(&create)))) return;
  create->SetDescription(const_cast<LPOLESTR>(L"Le param\u00E8tre est incorrect"));
  IErrorInfo* info = nullptr;
  create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
  SetErrorInfo(0, info);
  info->Release();
  create->Release();
  EXPECT_EQ(os::win32::hresult_error_text(0x80070057),
            std::string("Le param\xC3\xA8tre est incorrect (0x80070057)"));
  // Taken: the next failure no longer sees it.
  const std::string next = os::win32::hresult_error_text(0x80004003);
  EXPECT_TRUE(next.find("param") == std::string::npos);
}

}  // namespace lumivane::wintest
