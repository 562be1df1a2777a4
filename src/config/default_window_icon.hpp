#pragma once
// The icon every window gets when it is built without one of its own: the
// product's mark on a white ground, 32 x 32 pixels, 4 bytes a pixel (red,
// green, blue, alpha), rows from the top, every pixel opaque.

#include <cstdint>
#include <span>

namespace lumivane::config {

struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width;
  std::uint32_t height;
};

// Refers to the constant pixel bytes compiled into the program; nothing is
// copied, and every call returns the same object.
const WindowIcon& default_window_icon();

}  // namespace lumivane::config
