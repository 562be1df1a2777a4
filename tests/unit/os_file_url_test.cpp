/*
 * Checks the conversion of absolute POSIX paths to file URLs. The path is kept segment for
 * segment, with no clean-up of dots or doubled slashes. Only bytes outside the kept set are
 * percent-encoded, one %XX per byte, so non-ASCII and non-UTF-8 bytes alike come out byte by byte.
 * Relative paths give the error text "bad path".
 */
#include "os/file_url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivane::os {
namespace {

TEST(OsFileUrl, AbsolutePosixPaths) {
  struct Case {
    std::string path;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"/tmp/lumivane-print-731.html", "file:///tmp/lumivane-print-731.html"},
      {"/", "file:///"},
      {"/tmp/", "file:///tmp/"},
      {"/tmp//a/./b/../c", "file:///tmp//a/./b/../c"},
      {"/tmp/a b/c", "file:///tmp/a%20b/c"},
      {"/tmp/100%/x", "file:///tmp/100%25/x"},
      {"/tmp/q?#frag", "file:///tmp/q%3F%23frag"},
      {"/tmp/\"<>`{}", "file:///tmp/%22%3C%3E%60%7B%7D"},
      {"/tmp/back\\slash", "file:///tmp/back%5Cslash"},
      {"/tmp/tab\there\x7f", "file:///tmp/tab%09here%7F"},
      {"/tmp/keep-._~!$&'()*+,;=:@[]|^", "file:///tmp/keep-._~!$&'()*+,;=:@[]|^"},
      {"/tmp/Relatório ação", "file:///tmp/Relat%C3%B3rio%20a%C3%A7%C3%A3o"},
      {"/tmp/not-utf8-\xff", "file:///tmp/not-utf8-%FF"},
  };
  for (const Case& c : cases) {
    const auto url = file_url_from_path(c.path);
    ASSERT_TRUE(url.ok()) << c.path;
    EXPECT_EQ(*url, c.url) << c.path;
  }
}

TEST(OsFileUrl, RelativePathsAreBadPaths) {
  // An empty path and a path starting with ~ count as relative, and nothing is expanded.
  for (const char* path : {"", "tmp/x.html", "./x.html", "../x", "~/x"}) {
    const auto url = file_url_from_path(path);
    ASSERT_FALSE(url.ok()) << path;
    EXPECT_EQ(url.error().text, "bad path");
  }
}

}  // namespace
}  // namespace lumivane::os
