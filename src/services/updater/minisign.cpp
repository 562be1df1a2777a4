/*
 * Decodes minisign public-key and signature files, each given as the base64 of the whole file
 * text, and checks their Ed25519 signatures with libsodium. Both decoders go through file_lines,
 * which unwraps the outer base64 into caller-owned storage and splits it into the expected number
 * of lines. The fixed-size fields are then copied out of the inner base64 line once its decoded
 * length has been checked. Verification compares key ids, then checks the signature over the data
 * or its BLAKE2b-512 hash, then the global signature over the signature and trusted comment.
 * Streaming callers hash with MinisignPrehash and call verify_minisign_prehashed.
 */
#include "services/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace lumivane::services {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// sodium_init returns 1 when libsodium is already initialised, which is not below zero, so calling
// this before every use is harmless.
Result<void> ensure_sodium() {
  if (sodium_init() < 0) return make_error("libsodium could not be initialised");
  return success();
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Every 4 base64 characters give at most 3 bytes, and the 3 spare bytes cover a final group
  // shorter than four; a 56-character line gets room for 45 bytes and decodes to 42.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // No characters are passed as ignorable, so a stray space or line break inside the text makes
  // the decoding fail.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Splits a file text into lines (a final line feed ends the last line; a
// carriage return before a line feed is dropped).
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // For "a\r\nb\n" this gives "a" and "b", while "a\n\n" gives "a" and an empty line, which then
  // fails the exact line count in file_lines.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

Result<std::vector<std::string_view>> file_lines(std::string_view file_base64, std::size_t count,
                                                 std::string& storage, std::string_view what) {
  auto decoded = base64_decode(file_base64);
  if (!decoded) return make_error("The " + std::string(what) + " is not valid base64");
  // The returned views point into `storage`, so the caller must keep it alive while it reads the
  // lines.
  storage.assign(decoded->begin(), decoded->end());
  auto lines = split_lines(storage);
  // An exact count, 2 for a key and 4 for a signature; only the first line's prefix is checked
  // here, the others by the decoders.
  if (lines.size() != count) {
    return make_error("The " + std::string(what) + " does not have " + std::to_string(count) +
                      " lines");
  }
  if (!lines[0].starts_with(kUntrustedPrefix)) {
    return make_error("The " + std::string(what) + " does not begin with an untrusted comment");
  }
  return lines;
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, const std::vector<std::uint8_t>& in,
                std::size_t from) {
  // The callers check the vector's size first, since `from` + N must not pass its end.
  std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(from), N, out.begin());
}

// Checks the key id, the signature over `message` (the data, or its hash for
// "ED") and the signature over the trusted comment.
Result<void> verify_signed_message(std::span<const std::uint8_t> message,
                                   const MinisignPublicKey& key,
                                   const MinisignSignature& signature) {
  if (auto ready = ensure_sodium(); !ready) return ready;
  // Compared before any cryptography, so a key mismatch gets its own message.
  if (signature.key_id != key.key_id) {
    return make_error("The signature was made with another key");
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0) {
    return make_error("The signature does not match the data");
  }

  // The global signature covers the 64 signature bytes followed by the trusted comment text
  // without its prefix.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0) {
    return make_error("The signature of the trusted comment does not match");
  }
  return success();
}

}  // namespace

Result<MinisignPublicKey> decode_minisign_public_key(std::string_view file_base64) {
  std::string text;
  auto lines = file_lines(file_base64, 2, text, "public key");
  if (!lines) return lines.take_error();
  const auto bytes = base64_decode((*lines)[1]);
  // The 42 bytes are "Ed" in bytes 0 and 1, the key id from offset 2 and the 32-byte key from
  // offset 10.
  if (!bytes || bytes->size() != 42) {
    return make_error("The public key's key line is not 42 bytes of base64");
  }
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return make_error("The public key is not an Ed25519 minisign key");
  }
  MinisignPublicKey key;
  copy_bytes(key.key_id, *bytes, 2);
  copy_bytes(key.key, *bytes, 10);
  return key;
}

Result<MinisignSignature> decode_minisign_signature(std::string_view file_base64) {
  std::string text;
  auto lines = file_lines(file_base64, 4, text, "signature");
  if (!lines) return lines.take_error();
  const auto bytes = base64_decode((*lines)[1]);
  // The 74 bytes are the 2-byte algorithm, the 8-byte key id at offset 2 and the 64-byte signature
  // at offset 10.
  if (!bytes || bytes->size() != 74) {
    return make_error("The signature line is not 74 bytes of base64");
  }
  MinisignSignature signature;
  if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D') {
    signature.prehashed = true;
  } else if ((*bytes)[0] == 'E' && (*bytes)[1] == 'd') {
    signature.prehashed = false;
  } else {
    return make_error("The signature's algorithm is neither \"ED\" nor \"Ed\"");
  }
  copy_bytes(signature.key_id, *bytes, 2);
  copy_bytes(signature.signature, *bytes, 10);

  const std::string_view trusted = (*lines)[2];
  if (!trusted.starts_with(kTrustedPrefix)) {
    return make_error("The signature has no trusted comment line");
  }
  // Only the text after the prefix is kept, as that is what the global signature covers.
  signature.trusted_comment = std::string(trusted.substr(kTrustedPrefix.size()));
  const auto global = base64_decode((*lines)[3]);
  if (!global || global->size() != 64) {
    return make_error("The trusted comment's signature is not 64 bytes of base64");
  }
  copy_bytes(signature.global_signature, *global, 0);
  return signature;
}

Result<MinisignPrehash> MinisignPrehash::start() {
  if (auto ready = ensure_sodium(); !ready) return ready.take_error();
  MinisignPrehash prehash;
  // No key and a 64-byte output: the unkeyed BLAKE2b-512 hash that an "ED" signature signs.
  crypto_generichash_init(&prehash.state_, nullptr, 0, std::tuple_size_v<MinisignPrehashValue>);
  return prehash;
}

void MinisignPrehash::update(std::span<const std::uint8_t> bytes) {
  crypto_generichash_update(&state_, bytes.data(), bytes.size());
}

MinisignPrehashValue MinisignPrehash::finish() {
  MinisignPrehashValue hash{};
  crypto_generichash_final(&state_, hash.data(), hash.size());
  return hash;
}

Result<void> verify_minisign(std::span<const std::uint8_t> data, const MinisignPublicKey& key,
                             const MinisignSignature& signature) {
  if (signature.prehashed) {
    auto prehash = MinisignPrehash::start();
    if (!prehash) return prehash.take_error();
    prehash->update(data);
    // The whole data is hashed at once, then checked on the same path a streaming caller uses.
    return verify_minisign_prehashed(prehash->finish(), key, signature);
  }
  return verify_signed_message(data, key, signature);
}

Result<void> verify_minisign_prehashed(const MinisignPrehashValue& prehash,
                                       const MinisignPublicKey& key,
                                       const MinisignSignature& signature) {
  if (!signature.prehashed) {
    return make_error("The signature is over the data itself, not over its hash");
  }
  return verify_signed_message(prehash, key, signature);
}

Result<void> verify_minisign(std::span<const std::uint8_t> data, std::string_view public_key_base64,
                             std::string_view signature_base64) {
  auto key = decode_minisign_public_key(public_key_base64);
  if (!key) return key.take_error();
  auto signature = decode_minisign_signature(signature_base64);
  if (!signature) return signature.take_error();
  return verify_minisign(data, *key, *signature);
}

}  // namespace lumivane::services
