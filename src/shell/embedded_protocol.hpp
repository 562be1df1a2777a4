#pragma once
// Serving a web view's request under the built-in origin from the embedded-file
// table. The lookup ignores the query and fragment, falls back from "<path>" to
// "<path>.html", "<path>/index.html" and finally the start page "/index.html",
// and types the content by its signature before its extension.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded_file_table.hpp"

namespace lumivane::shell {

struct EmbeddedResponse {
  int status = 0;
  std::string content_type;
  std::vector<std::uint8_t> body;
};

// Answers `address` (a full address under the built-in origin) from `table`:
// status 200 with the file, or status 404 with an empty body when not even the
// start page can be produced. No content-security policy is added.
EmbeddedResponse serve_embedded_request(const config::EmbeddedFileTable& table,
                                        std::string_view address);

// The path that the lookup starts from: query and fragment cut, origin removed,
// one trailing "/" removed, percent-decoded (invalid UTF-8 replaced by U+FFFD),
// "index.html" when empty, otherwise without its leading "/".
std::string embedded_request_path(std::string_view address);

// The content type of a file: from the content's signature (HTML by its usual
// opening tags, images, fonts, PDF), except for a path ending in ".svg"; from
// the path's extension when the signature is not recognised.
std::string embedded_content_type(std::string_view path, std::span<const std::uint8_t> content);

}  // namespace lumivane::shell
