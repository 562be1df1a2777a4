#include "os/windows_file_url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivane::os {
namespace {

using namespace std::string_view_literals;

TEST(OsWindowsFileUrl, DrivesAndShares) {
  struct Case {
    std::string path;
    std::string url;
  };
  // Empty and "." segments are dropped while ".." is kept as text, and a trailing separator is
  // dropped except right after the drive. Hosts are lowercased and numeric hosts are read as IPv4.
  // For example, 0x7f.1 is hex 127 with the last part filling the remaining three bytes, giving
  // 127.0.0.1. 3232235796 is 192·2^24 + 168·2^16 + 1·256 + 20, and 010 is octal 8, with a trailing
  // dot allowed.
  const std::vector<Case> cases = {
      {R"(C:\Temp\lumivane-print-731.html)", "file:///C:/Temp/lumivane-print-731.html"},
      {R"(c:\temp\x.html)", "file:///c:/temp/x.html"},
      {"C:/Temp/x.html", "file:///C:/Temp/x.html"},
      {R"(C:\)", "file:///C:/"},
      {"C:/", "file:///C:/"},
      {R"(C:\Temp\\.\sub\..\x)", "file:///C:/Temp/sub/../x"},
      {R"(C:\Temp\)", "file:///C:/Temp"},
      {R"(C:\Users\Zoë Ünal\AppData\Local\Temp\a b.html)",
       "file:///C:/Users/Zo%C3%AB%20%C3%9Cnal/AppData/Local/Temp/a%20b.html"},
      {R"(C:\100%\#1 {x}?.html)", "file:///C:/100%25/%231%20%7Bx%7D%3F.html"},
      {R"(C:\keep-._~!$&'()+,;=@[]^)", "file:///C:/keep-._~!$&'()+,;=@[]^"},
      {R"(\\?\C:\Temp\x.html)", "file:///C:/Temp/x.html"},
      {R"(\\?\C:)", "file:///C:/"},
      {R"(\\?\C:\a/b\c)", "file:///C:/a%2Fb/c"},  // after \\?\ only a backslash separates
      {R"(\\server\share\a\b)", "file://server/share/a/b"},
      {"//server/share/a/b", "file://server/share/a/b"},
      {R"(\\server\share)", "file://server/share"},
      {R"(\\server\share\)", "file://server/share"},
      {R"(\\SERVER.Example.COM\Share Name\Año\x.html)",
       "file://server.example.com/Share%20Name/A%C3%B1o/x.html"},
      {R"(\\?\UNC\server\share\a\b)", "file://server/share/a/b"},
      {R"(\\?\unc\server\share)", "file://server/share"},
      {R"(\\my-host_1\s%\x)", "file://my-host_1/s%25/x"},
      {R"(\\192.168.1.20\share\x)", "file://192.168.1.20/share/x"},
      {R"(\\0x7f.1\share\x)", "file://127.0.0.1/share/x"},
      {R"(\\3232235796\share)", "file://192.168.1.20/share"},
      {R"(\\010.0.0.1.\share)", "file://8.0.0.1/share"},
  };
  for (const Case& c : cases) {
    const auto url = windows_file_url_from_path(std::string_view(c.path));
    ASSERT_TRUE(url.ok()) << c.path;
    EXPECT_EQ(*url, c.url) << c.path;
  }
}

TEST(OsWindowsFileUrl, OtherPathsAreBadPaths) {
  // A host whose last label looks numeric must parse as IPv4 or the path fails. Here 256 exceeds a
  // byte, five parts are too many, 09 is not a valid octal number, and 4294967296 is 2^32, one
  // past the largest address.
  const std::vector<std::string> paths = {
      "",
      "Temp\\x.html",
      "x.html",
      "..\\x.html",
      "\\Temp\\x.html",             // rooted, no drive
      "/Temp/x.html",               //
      "C:",                         // drive-relative
      "C:Temp\\x.html",             //
      "1:\\x",                      // not a drive letter
      "\\\\.\\C:\\x",               // device paths
      "\\\\.\\pipe\\x",             //
      "//?/C:/x",                   //
      "//./C:/x",                   //
      "\\\\?\\GLOBALROOT\\Device",  // other verbatim forms
      "\\\\?\\Volume{1}\\x",        //
      "\\\\?\\C:x",                 //
      "\\\\?\\UNC\\",               //
      "\\\\?\\UNC\\server",         //
      "\\\\server",                 // no share
      "\\\\server\\",               //
      "\\\\\\share\\x",             // no server
      "\\\\bad host\\share",        // forbidden host code points
      "\\\\a<b\\share",             //
      "\\\\a>b\\share",             //
      "\\\\a^b\\share",             //
      "\\\\a|b\\share",             //
      "\\\\a%41\\share",            //
      "\\\\a@b\\share",             //
      "\\\\[::1]\\share",           // IPv6 literal (not supported)
      "\\\\a:1\\share",             //
      "\\\\s\x7f\\share",           //
      "\\\\serv\xc3\xa9r\\share",   // non-ASCII host (not supported)
      "\\\\1.2.3.256\\share",       // numeric last label, not an IPv4 address
      "\\\\1.2.3.4.5\\share",       //
      "\\\\host.09\\share",         //
      "\\\\4294967296\\share",      //
      "C:\\Temp\\\xff.html",        // not UTF-8
  };
  for (const std::string& path : paths) {
    const auto url = windows_file_url_from_path(std::string_view(path));
    ASSERT_FALSE(url.ok()) << path << " -> " << *url;
    EXPECT_EQ(url.error().text, "bad path");
  }
}

TEST(OsWindowsFileUrl, Utf16Input) {
  // The UTF-16 overload gives the same URLs. Units are re-encoded as UTF-8 before
  // percent-encoding, and a surrogate pair becomes one four-byte sequence.
  const auto url = windows_file_url_from_path(u"C:\\Temp\\\x00e9\xD83D\xDE00.html"sv);
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(*url, "file:///C:/Temp/%C3%A9%F0%9F%98%80.html");

  // Unpaired surrogates are not valid Unicode.
  for (const std::u16string_view path :
       {u"C:\\Temp\\\xD83D.html"sv, u"\\\\server\\sh\xDC00re\\x"sv, u"\\\\s\xD800\\share"sv}) {
    // Unpaired surrogates fail alike in the path, the share and the host.
    const auto bad = windows_file_url_from_path(path);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().text, "bad path");
  }
}

}  // namespace
}  // namespace lumivane::os
