#pragma once
// Percent-encoding of one URL path segment, as file URLs need it.

#include <string>
#include <string_view>

namespace lumivane::os {

// Encodes the bytes of `segment` (UTF-8, or any bytes for a POSIX file name)
// with the URL path percent-encode set (C0 controls, space, '"', '#', '<',
// '>', '?', '`', '{', '}', DEL and every byte from 0x80) plus '%' and '/', so
// that the segment stays one segment and decodes back to itself. '\' is
// encoded too: a URL parser reads it as a separator in file URLs.
// Hexadecimal digits are upper case.
std::string percent_encode_path_segment(std::string_view segment);

}  // namespace lumivane::os
