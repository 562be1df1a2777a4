#include "os/error_text.hpp"

#include <cerrno>
#include <cstring>

namespace lumivane::os {
namespace {

// strerror_r comes in two shapes: the GNU one returns the message (which may
// or may not be `buffer`), the XSI one returns 0 and fills `buffer`. Overload
// on the return type so either compiles.
[[maybe_unused]] const char* message_of(char* gnu_result, const char* /*buffer*/) {
  return gnu_result;
}
[[maybe_unused]] const char* message_of(int xsi_result, const char* buffer) {
  return xsi_result == 0 ? buffer : nullptr;
}

}  // namespace

std::string os_error_text(int code) {
  char buffer[256] = {};
  const char* message = message_of(strerror_r(code, buffer, sizeof buffer), buffer);
  std::string text =
      (message != nullptr && *message != '\0') ? message : "Unknown error " + std::to_string(code);
  text += " (os error ";
  text += std::to_string(code);
  text += ')';
  return text;
}

std::string last_os_error_text() {
  const int code = errno;
  return os_error_text(code);
}

}  // namespace lumivane::os
