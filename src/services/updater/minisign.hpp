#pragma once
// Minisign signatures (Ed25519), checked with libsodium.
//
// Public-key file: "untrusted comment: ..." line, then the base64 of 42 bytes:
// "Ed", the 8-byte key id, the 32-byte public key.
// Signature file: "untrusted comment: ..." line; base64 of the algorithm ("ED":
// over the BLAKE2b-512 hash of the data, or legacy "Ed": over the data itself),
// the key id and the 64-byte signature; "trusted comment: <text>" line; base64
// of the 64-byte global signature over the signature followed by <text>.
//
// An "ED" signature signs only the BLAKE2b-512 hash of the data, so a caller
// that receives the data in pieces can hash each piece as it comes
// (MinisignPrehash) and check the signature against the hash at the end.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lumivane::services {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED"; false for legacy "Ed"
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// BLAKE2b-512 (no key) of data fed in pieces: what an "ED" signature signs.
// Feeding the data in any split gives the hash of the whole.
using MinisignPrehashValue = std::array<std::uint8_t, 64>;

class MinisignPrehash {
 public:
  // Fails only when libsodium cannot be initialised.
  static Result<MinisignPrehash> start();

  void update(std::span<const std::uint8_t> bytes);
  // The hash of everything fed so far; no further update or finish after it.
  MinisignPrehashValue finish();

 private:
  MinisignPrehash() = default;
  crypto_generichash_state state_{};
};

// `file_base64` is the base64 of the whole file text, as the settings and the
// release manifest carry it.
Result<MinisignPublicKey> decode_minisign_public_key(std::string_view file_base64);
Result<MinisignSignature> decode_minisign_signature(std::string_view file_base64);

// Succeeds only when the key ids agree and both signatures hold for `data`.
Result<void> verify_minisign(std::span<const std::uint8_t> data, const MinisignPublicKey& key,
                             const MinisignSignature& signature);

// The same check for an "ED" signature, given the hash of the data instead of
// the data. A legacy "Ed" signature is refused: it signs the data itself.
Result<void> verify_minisign_prehashed(const MinisignPrehashValue& prehash,
                                       const MinisignPublicKey& key,
                                       const MinisignSignature& signature);

// Decodes both and verifies.
Result<void> verify_minisign(std::span<const std::uint8_t> data, std::string_view public_key_base64,
                             std::string_view signature_base64);

}  // namespace lumivane::services
