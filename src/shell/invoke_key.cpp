/*
 * Makes the invoke key: 16 random bytes written as Z85 text, each 4 bytes becoming 5 characters,
 * so a key is 20 characters.
 */
#include "shell/invoke_key.hpp"

#include <array>
#include <cstdint>

#include "os/fatal_exit.hpp"
#include "os/random_bytes.hpp"

namespace lumivane::shell {
namespace {

constexpr char kZ85Alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
// 85 characters plus the terminating NUL.
static_assert(sizeof kZ85Alphabet == 86);

constexpr std::size_t kInvokeKeyBytes = 16;

}  // namespace

std::string z85_encode(std::span<const std::byte> bytes) {
  // Z85 takes whole 4-byte groups; any other length ends the process.
  if (bytes.size() % 4 != 0) os::fatal_exit("z85_encode: input length is not a multiple of 4");
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k)
      value = (value << 8) | std::to_integer<std::uint32_t>(bytes[i + k]);
    char digits[5];
    // Digits are filled from the last place, so the most significant digit comes first.
    for (int d = 4; d >= 0; --d) {
      digits[d] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    text.append(digits, 5);
  }
  return text;
}

std::string make_invoke_key() {
  std::array<std::byte, kInvokeKeyBytes> bytes{};
  os::fill_random_bytes(bytes);
  return z85_encode(bytes);
}

}  // namespace lumivane::shell
