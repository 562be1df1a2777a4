#include "os/default_handler.hpp"

#include "os/win32/shell_open.hpp"
#include "os/win32/wide_text.hpp"

namespace lumivane::os {

Result<void> open_with_default_handler(const std::string& address) {
  // The shell reads the text up to its first NUL: a text holding one would
  // open something else than the text that was checked.
  if (address.find('\0') != std::string::npos) {
    return make_error("the address holds a NUL character");
  }
  // The text goes to the shell whole: an address's query and fragment, or a
  // folder's path, stay as they are.
  const std::wstring wide = win32::to_wide(address);
  if (wide.empty()) return make_error("no address to open");
  return win32::shell_open(wide, {});
}

}  // namespace lumivane::os
