#pragma once
// File URLs of Windows paths. Platform-neutral: the Windows layer uses it for
// its file_url_from_path, and it is tested on every system.
//
//   C:\Temp\a.html                  -> file:///C:/Temp/a.html
//   \\server\share\a\b              -> file://server/share/a/b
//   \\?\C:\Temp\a.html              -> as C:\Temp\a.html
//   \\?\UNC\server\share\a          -> as \\server\share\a
//
// Components are separated by '\' or '/' ('\' only after "\\?\"); empty and
// "." components are skipped. The share and each component are
// percent-encoded as URL path segments (see url_path_segment.hpp), so a space
// becomes %20 and non-ASCII text its UTF-8 bytes in %XX form. A path with no
// component after the drive ends in "/" (C:\ -> file:///C:/).
//
// Everything else is the error "bad path": relative paths, rooted paths
// without a drive ("\Temp"), drive-relative paths ("C:Temp"), device paths
// ("\\.\", "//?/", other "\\?\" forms), a share path without a server or a
// share, text that is not valid Unicode, and a server name that is not a
// valid URL host. Server names follow the URL standard's host rules for
// ASCII names: the name is lower-cased; it must be non-empty and hold no
// forbidden domain code point (C0 controls, space, '#', '%', '/', ':', '<',
// '>', '?', '@', '[', '\', ']', '^', '|', DEL); a name whose last label is
// numeric is read as an IPv4 address (decimal, octal "0..." and hex "0x..."
// parts) and written in dotted decimal, or rejected if it is not one.
// Simplifications: non-ASCII (internationalised) server names and IPv6
// literals are rejected.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lumivane::os {

Result<std::string> windows_file_url_from_path(std::u16string_view path);
// `utf8_path` is UTF-8; invalid UTF-8 gives "bad path".
Result<std::string> windows_file_url_from_path(std::string_view utf8_path);

}  // namespace lumivane::os
