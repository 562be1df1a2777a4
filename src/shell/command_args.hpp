#pragma once
// Reads a page call's named arguments, with the texts a page receives when an
// argument is missing or of the wrong type.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/page_call.hpp"

namespace lumivane::shell {

Result<std::string> read_string_arg(const PageCall& call, std::string_view key);
Result<bool> read_bool_arg(const PageCall& call, std::string_view key);

}  // namespace lumivane::shell
