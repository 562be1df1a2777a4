#include "os/file_url.hpp"

#include <string_view>

#include "os/url_path_segment.hpp"

namespace lumivane::os {

Result<std::string> file_url_from_path(const std::filesystem::path& path) {
  const std::string& native = path.native();
  if (native.empty() || native.front() != '/') return make_error("bad path");

  // Every byte between two separators is one segment, empty ones included, so
  // the URL names exactly the path it was made from.
  std::string url = "file://";
  std::string_view rest(native);
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the '/' in front of the segment
    const std::size_t end = rest.find('/');
    const std::string_view segment = rest.substr(0, end);
    url.push_back('/');
    url += percent_encode_path_segment(segment);
    rest.remove_prefix(segment.size());
  }
  return url;
}

}  // namespace lumivane::os
