// SipHash-1-3, 128-bit output. The expected values come from an independent
// Python implementation of the reference algorithm, which reproduces the
// reference SipHash-2-4 vectors (64- and 128-bit, key 00..0f) and published
// SipHash-1-3 64-bit values (e.g. 0xd1fba762150c532c for the empty message
// under the zero key) when run with those parameters.

#include "config/siphash13.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumivane::config {
namespace {

constexpr std::uint64_t kK0 = 0x0706050403020100ULL;  // key bytes 00..0f
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

struct CountingVector {
  std::size_t length;  // message: bytes 00, 01, .. length-1
  std::uint64_t h1;
  std::uint64_t h2;
};

TEST(SipHash13, MatchesReferenceForEveryTailLength) {
  const CountingVector cases[] = {
      {0, 0xbea58827b2bc7ee7ULL, 0x013030dd6adb62fdULL},
      {1, 0xa8edd36004376ffcULL, 0x63f02f2bcc73055eULL},
      {7, 0xc3e0aaf223b98410ULL, 0x77ab4808c82e2fa6ULL},
      {8, 0xb4dae3d5e1fe12aaULL, 0x99c7f935ab164f72ULL},
      {9, 0x9439f32c04b8dd81ULL, 0x427c1394000e72f4ULL},
      {15, 0x6c52bdb205557ec1ULL, 0x09017e1eeccd2129ULL},
      {16, 0xeb8e511557d9a8d0ULL, 0x93179e3df8b013b5ULL},
      {17, 0x8d66bb3ff9264123ULL, 0xecf7bdfee8125197ULL},
      {63, 0x6f42fe4ee300584cULL, 0xad6052a70a6b9f07ULL},
  };
  for (const CountingVector& c : cases) {
    std::vector<std::uint8_t> message(c.length);
    for (std::size_t i = 0; i < c.length; ++i) message[i] = static_cast<std::uint8_t>(i);
    const SipHash128 got = siphash13_128(kK0, kK1, message);
    EXPECT_EQ(got.h1, c.h1) << "length " << c.length;
    EXPECT_EQ(got.h2, c.h2) << "length " << c.length;
  }
}

TEST(SipHash13, KeyedAsTheEmbeddedTableKeysIt) {
  struct Case {
    std::uint64_t k1;
    std::string text;
    SipHash128 expected;
  };
  const Case cases[] = {
      {0, "/index.html", {0xecabb3e71ab20ea2ULL, 0x79047665bb50211aULL}},
      {0x243f6a8885a308d3ULL, "/index.html", {0xe3ee44ae47a590b8ULL, 0xd7fb83f99ea49a0eULL}},
      {0x243f6a8885a308d3ULL,
       "/assets/salon-en.jpg",
       {0x9df53640bdbc5578ULL, 0x0c49d6ca8e029b2dULL}},
      {0xffffffffffffffffULL, "", {0x332d5ca588317fb7ULL, 0x15c8f93731b68652ULL}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(siphash13_128(0, c.k1, c.text), c.expected) << c.text;
    const std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
    EXPECT_EQ(siphash13_128(0, c.k1, bytes), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace lumivane::config
