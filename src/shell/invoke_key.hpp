#pragma once
// The invoke key: a fresh secret per process that the command bridge's page
// script carries, so that only that script reaches the command handler. It is
// the Z85 text (ZeroMQ RFC 32) of 16 random bytes: 20 characters.

#include <cstddef>
#include <span>
#include <string>

namespace lumivane::shell {

// Z85: each group of four bytes, read as a big-endian 32-bit number, becomes
// five base-85 digits, most significant first. `bytes.size()` must be a
// multiple of 4; any other length is a programming error and ends the process.
std::string z85_encode(std::span<const std::byte> bytes);

// The Z85 text of 16 bytes from the operating system's random source.
std::string make_invoke_key();

}  // namespace lumivane::shell
