/*
 * Tests the Z85 encoder against fixed vectors and the invoke keys, whose characters must come from
 * the same 85-character alphabet.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/invoke_key.hpp"

namespace lumivane::shell {
namespace {

// Every character Z85 may output; keys are checked against it.
constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

std::vector<std::byte> bytes_of(std::initializer_list<unsigned> values) {
  std::vector<std::byte> out;
  for (const unsigned v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

// Every 4 input bytes become 5 characters, so 8 bytes give 10, 16 give 20 and 32 give 40. Empty
// input gives empty text.
TEST(Z85, EncodesTheReferenceVectors) {
  struct Case {
    std::vector<std::byte> bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {bytes_of({0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}), "HelloWorld"},
      {bytes_of({0x8E, 0x0B, 0xDD, 0x69, 0x76, 0x28, 0xB9, 0x1D, 0x8F, 0x24, 0x55,
                 0x87, 0xEE, 0x95, 0xC5, 0xB0, 0x4D, 0x48, 0x96, 0x3F, 0x79, 0x25,
                 0x98, 0x77, 0xB4, 0x9C, 0xD9, 0x06, 0x3A, 0xEA, 0xD3, 0xB7}),
       "JTKVSB%%)wK0E.X)V>+}o?pNmC{O&4W4b!Ni{Lh6"},
      {{}, ""},
      {bytes_of({0, 0, 0, 0}), "00000"},
      {bytes_of({0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0"},
      {bytes_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), "009c61o!#m2NH?C3>iWS"},
  };
  for (const Case& c : cases) EXPECT_EQ(z85_encode(c.bytes), c.text);
}

// Input is never padded: a length that is not a multiple of 4 ends the process with a message
// containing this text.
TEST(Z85DeathTest, LengthNotAMultipleOfFourEndsTheProcess) {
  EXPECT_DEATH((void)z85_encode(bytes_of({1, 2, 3})), "multiple of 4");
}

// 20 characters is what 16 bytes encode to. Requiring 16 distinct keys from 16 calls catches any
// key repeated between calls.
TEST(InvokeKey, TwentyZ85CharactersAndFreshEachTime) {
  std::set<std::string> keys;
  for (int i = 0; i < 16; ++i) {
    const std::string key = make_invoke_key();
    EXPECT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of(kZ85Alphabet), std::string::npos) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 16u);
}

}  // namespace
}  // namespace lumivane::shell
