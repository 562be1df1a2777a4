/*
 * Computes SipHash-1-3 with its 128-bit output. The state starts from the standard initial
 * constants XORed with the two key words. Each whole 8-byte little-endian word goes through one
 * round, then a final word carrying the tail bytes and the length does the same. Two finalisations
 * of three rounds each then produce h1 and h2.
 */
#include "config/siphash13.hpp"

#include <bit>
#include <cstddef>

namespace lumivane::config {
namespace {

struct SipState {
  std::uint64_t v0;
  std::uint64_t v1;
  std::uint64_t v2;
  std::uint64_t v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void compress(std::uint64_t m) {
    v3 ^= m;
    round();  // c = 1
    v0 ^= m;
  }

  std::uint64_t finalize_half() {
    round();  // d = 3
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

// Little-endian word from up to eight bytes.
std::uint64_t load_le(const std::uint8_t* p, std::size_t n) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < n; ++i) word |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return word;
}

}  // namespace

SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes) {
  SipState s{0x736f6d6570736575ULL ^ k0, 0x646f72616e646f6dULL ^ k1, 0x6c7967656e657261ULL ^ k0,
             0x7465646279746573ULL ^ k1};
  // This tweak and the later ones (0xee, 0xdd) select the 128-bit variant and keep the two output
  // halves distinct.
  s.v1 ^= 0xee;  // 128-bit output

  // whole is the largest multiple of 8 not above the size. For 13 bytes, it gives one full word
  // and a 5-byte tail.
  const std::size_t whole = bytes.size() - bytes.size() % 8;
  for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(bytes.data() + i, 8));
  // The top byte holds the length modulo 256, and the tail bytes fill the low end. For 13 bytes
  // that is 0x0D << 56 OR-ed with five loaded bytes. For empty input the word is 0 and load_le
  // reads nothing.
  const std::uint64_t last = (static_cast<std::uint64_t>(bytes.size() & 0xff) << 56) |
                             load_le(bytes.data() + whole, bytes.size() - whole);
  s.compress(last);

  SipHash128 out;
  s.v2 ^= 0xee;
  out.h1 = s.finalize_half();
  s.v1 ^= 0xdd;
  out.h2 = s.finalize_half();
  return out;
}

SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  return siphash13_128(k0, k1,
                       std::span<const std::uint8_t>(
                           reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace lumivane::config
