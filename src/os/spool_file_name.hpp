#pragma once
// Names of spool files (spool_file.hpp): `prefix`, a hyphen, a part unique
// within this process and unlikely to be guessed (a counter, a hyphen and
// eight random hexadecimal digits), then `suffix`.

#include <string>
#include <string_view>

namespace lumivane::os {

// A new name on every call.
std::string spool_file_name(std::string_view prefix, std::string_view suffix);

}  // namespace lumivane::os
