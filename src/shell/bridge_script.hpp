#pragma once
// The command bridge's page scripts.

#include <string>
#include <string_view>

namespace lumivane::shell {

// The script installed in every page's own world, carrying the invoke key.
std::string bridge_page_script(std::string_view invoke_key);
// The relay installed in the bridge's private world.
std::string_view bridge_relay_script();

}  // namespace lumivane::shell
