#pragma once
// SipHash-1-3 with its 128-bit output: one compression round per 8-byte word,
// three finalisation rounds per output half. The embedded-file table hashes
// its keys with it (k0 = 0, k1 = the table's hash key).

#include <cstdint>
#include <span>
#include <string_view>

namespace lumivane::config {

// The two 64-bit halves of the output, h1 first (the bytes of h1 in
// little-endian order are the first eight bytes of the 16-byte digest).
struct SipHash128 {
  std::uint64_t h1 = 0;
  std::uint64_t h2 = 0;

  friend bool operator==(const SipHash128&, const SipHash128&) = default;
};

SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes);
SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

}  // namespace lumivane::config
