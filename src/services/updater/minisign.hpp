#pragma once
// Minisign signatures (Ed25519), checked with libsodium.
//
// Public-key file: "untrusted comment: ..." line, then the base64 of 42 bytes:
// "Ed", the 8-byte key id, the 32-byte public key.
// Signature file: "untrusted comment: ..." line; base64 of the algorithm ("ED":
// over the BLAKE2b-512 hash of the data, or legacy "Ed": over the data itself),
// the key id and the 64-byte signature; "trusted comment: <text>" line; base64
// of the 64-byte global signature over the signature followed by <text>.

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

// `file_base64` is the base64 of the whole file text, as the settings and the
// release manifest carry it.
Result<MinisignPublicKey> decode_minisign_public_key(std::string_view file_base64);
Result<MinisignSignature> decode_minisign_signature(std::string_view file_base64);

// Succeeds only when the key ids agree and both signatures hold for `data`.
Result<void> verify_minisign(std::span<const std::uint8_t> data, const MinisignPublicKey& key,
                             const MinisignSignature& signature);

// Decodes both and verifies.
Result<void> verify_minisign(std::span<const std::uint8_t> data, std::string_view public_key_base64,
                             std::string_view signature_base64);

}  // namespace lumivane::services
