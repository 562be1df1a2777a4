// File URLs of Windows paths as the print command makes them for its spool
// file, and the temporary folder it puts that file in.

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os/file_url.hpp"
#include "os/temp_dir.hpp"
#include "os/win32/wide_text.hpp"
#include "test_harness.hpp"
#include "test_support.hpp"

namespace lumivane::wintest {

// Each case pairs a Windows path with the URL file_url_from_path must give for it. A drive path
// gets three slashes, and a UNC share's server becomes the host, lower-cased. Blanks, '%', '#' and
// non-ASCII letters are percent-encoded, the letters as their UTF-8 bytes. Relative,
// rooted-without-drive, drive-relative and device paths, and an unpaired surrogate, must all fail.
WIN_TEST(file_urls_of_windows_paths) {
  struct Case {
    std::wstring path;
    std::string url;  // empty: the error "bad path"
  };
  const std::vector<Case> cases = {
      {L"C:\\Temp\\lumivane-print-731.html", "file:///C:/Temp/lumivane-print-731.html"},
      {L"\\\\printsrv\\spool\\lumivane-print-731.html",
       "file://printsrv/spool/lumivane-print-731.html"},
      {L"\\\\PrintSrv\\my share\\a b\\x.html", "file://printsrv/my%20share/a%20b/x.html"},
      {L"C:\\Users\\Jos\u00E9\\AppData\\Local\\Temp\\lumivane-print-9.html",
       "file:///C:/Users/Jos%C3%A9/AppData/Local/Temp/lumivane-print-9.html"},
      {L"C:\\Temp\\100%\\a#b.html", "file:///C:/Temp/100%25/a%23b.html"},
      {L"lumivane-print-731.html", ""},
      {L"Temp\\lumivane-print-731.html", ""},
      {L"\\Temp\\x.html", ""},
      {L"C:Temp\\x.html", ""},
      {L"\\\\.\\COM1", ""},
      {std::wstring(L"C:\\Temp\\") + wchar_t(0xD800) + L".html", ""},
  };
  for (const Case& c : cases) {
    Result<std::string> url = os::file_url_from_path(std::filesystem::path(c.path));
    const std::string label = utf8(std::filesystem::path(c.path));
    if (c.url.empty()) {
      // The extra text shows what came back instead: the URL it wrongly gave, or the other error
      // text.
      check(!url.ok() && url.error().text == "bad path", label + " is a bad path", __FILE__,
            __LINE__, url ? "  gave " + *url : "  error " + url.error().text);
    } else {
      check(url.ok(), label + " has a URL", __FILE__, __LINE__, url ? "" : url.error().text);
      // The comparison runs only when there is a URL to compare, so a failed case reports once,
      // through the check above.
      if (url) check_equal(*url, c.url, label, __FILE__, __LINE__);
    }
  }
}

// temp_dir must equal GetTempPathW's answer exactly once both are UTF-8, so it keeps whatever
// trailing separator the system returns.
WIN_TEST(temporary_folder_is_the_systems) {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  const std::filesystem::path dir = os::temp_dir();
  // GetTempPathW's length leaves out the terminating NUL, so the view ends before it.
  EXPECT_EQ(utf8(dir), os::win32::to_utf8(std::wstring_view(buffer, length)));
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  // The spool file's URL in that folder.
  Result<std::string> url = os::file_url_from_path(dir / "lumivane-print-731.html");
  if (EXPECT_TRUE(url.ok())) {
    // Three slashes mean a drive path, so this expects the temporary folder to be on a local drive
    // rather than a share.
    EXPECT_TRUE(url->starts_with("file:///"));
    EXPECT_TRUE(url->ends_with("/lumivane-print-731.html"));
  }
}

}  // namespace lumivane::wintest
