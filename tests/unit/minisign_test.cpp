/*
 * Checks minisign verification against keys and signatures made by the real minisign tool. A
 * suite-wide fixture makes a release key and another key, then signs one data file both prehashed
 * ("ED") and legacy ("Ed"). Helpers split the .minisig text into lines, decode and edit its
 * signature line, and rejoin it to forge variants. Each variant goes through verify_minisign and
 * also through decode plus verify_minisign_prehashed with a hash fed in pieces. The tests also
 * check that the piecewise hash equals libsodium's one-shot BLAKE2b, and that malformed signatures
 * and public keys fail with exact messages.
 */
#include "services/updater/minisign.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "flow/updater_fixture.hpp"

namespace lumivane::services {
namespace {

using updater_testing::base64;
using updater_testing::MinisignKey;
using updater_testing::TempDir;
using updater_testing::unbase64;

// A view over the string's own bytes, valid only while `s` is alive and unchanged.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Splits on LF. For text ending in LF, such as "a\nb\n", it gives {"a", "b"} with no empty last
// line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Ends every line with LF, so joining the lines of LF-ended text gives that text back.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Key pairs and signatures made by the real minisign tool, once for the suite.
class Minisign : public ::testing::Test {
 protected:
  // Runs the tool once for the whole suite. The data holds a NUL, control bytes and 100000 'x'
  // bytes, so hashing it crosses many 128-byte BLAKE2b blocks.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    key_ = std::make_unique<MinisignKey>(MinisignKey::make(dir_->path(), "release"));
    other_ = std::make_unique<MinisignKey>(MinisignKey::make(dir_->path(), "other"));
    data_ = "installer bytes ";
    data_ += '\0';
    data_ += "\x7f\x01 and more";
    data_.append(100000, 'x');
    updater_testing::write_file(dir_->path() / "data", data_);
    // false asks for the prehashed form and true for the legacy one, as the "ED" and "Ed" checks
    // below confirm.
    prehashed_ = key_->sign_text(dir_->path() / "data", false);
    legacy_ = key_->sign_text(dir_->path() / "data", true);
  }
  // The keys are released before the directory that holds their files.
  static void TearDownTestSuite() {
    key_.reset();
    other_.reset();
    dir_.reset();
  }

  // The .minisig text with the bytes of its signature line changed by `edit`.
  static std::string with_signature_bytes(const std::string& text,
                                          const std::function<void(std::string&)>& edit) {
    auto lines = lines_of(text);
    std::string bytes = unbase64(lines[1]);
    edit(bytes);
    lines[1] = base64(bytes);
    return join_lines(lines);
  }

  static Result<void> verify(const std::string& data, const std::string& signature_text,
                             const MinisignKey& key) {
    // verify_minisign takes the whole .minisig text as base64, next to the public key string.
    return verify_minisign(bytes_of(data), key.pubkey(), base64(signature_text));
  }

  // The hash of `data` fed in pieces of the given sizes, then the rest.
  static MinisignPrehashValue streamed_prehash(const std::string& data,
                                               const std::vector<std::size_t>& pieces) {
    // Each piece is clamped to what remains, so an oversized split feeds the rest. The final
    // update feeds whatever the pieces did not cover, which may be nothing.
    auto prehash = MinisignPrehash::start();
    EXPECT_TRUE(prehash.ok());
    std::span<const std::uint8_t> rest = bytes_of(data);
    for (std::size_t piece : pieces) {
      piece = std::min(piece, rest.size());
      prehash->update(rest.first(piece));
      rest = rest.subspan(piece);
    }
    prehash->update(rest);
    return prehash->finish();
  }

  // The check of an "ED" signature against the hash of `data` fed in pieces.
  static Result<void> verify_streamed(const std::string& data, const std::string& signature_text,
                                      const MinisignKey& key) {
    auto public_key = decode_minisign_public_key(key.pubkey());
    if (!public_key) return public_key.take_error();
    auto signature = decode_minisign_signature(base64(signature_text));
    if (!signature) return signature.take_error();
    // Pieces of 1, 0 and 127 bytes end exactly on the first 128-byte block edge before a 4096-byte
    // piece and then the rest.
    return verify_minisign_prehashed(streamed_prehash(data, {1, 0, 127, 4096}), *public_key,
                                     *signature);
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline std::unique_ptr<MinisignKey> key_;
  static inline std::unique_ptr<MinisignKey> other_;
  static inline std::string data_;
  static inline std::string prehashed_;
  static inline std::string legacy_;
};

TEST_F(Minisign, ToolMakesPrehashedAndLegacySignatures) {
  // The first two decoded bytes of the signature line are the algorithm tag.
  EXPECT_EQ(unbase64(lines_of(prehashed_)[1]).substr(0, 2), "ED");
  EXPECT_EQ(unbase64(lines_of(legacy_)[1]).substr(0, 2), "Ed");
  const std::string pubkey = key_->pubkey();
  EXPECT_EQ(pubkey.size(), 152u);
  auto key = decode_minisign_public_key(pubkey);
  ASSERT_TRUE(key.ok()) << key.error().text;
  auto signature = decode_minisign_signature(base64(prehashed_));
  ASSERT_TRUE(signature.ok()) << signature.error().text;
  EXPECT_TRUE(signature->prehashed);
  EXPECT_EQ(signature->key_id, key->key_id);
  EXPECT_EQ(signature->trusted_comment, "timestamp:1700000000\tfile:update");
}

TEST_F(Minisign, ValidSignaturesVerify) {
  EXPECT_TRUE(verify(data_, prehashed_, *key_).ok());
  EXPECT_TRUE(verify(data_, legacy_, *key_).ok());

  updater_testing::write_file(dir_->path() / "empty", "");
  const std::string empty_signature = key_->sign_text(dir_->path() / "empty");
  // A signature of an empty file must verify against empty data.
  EXPECT_TRUE(verify("", empty_signature, *key_).ok());
}

TEST_F(Minisign, EveryTamperingFails) {
  std::string changed_data = data_;
  // Flipping one low bit of one byte must be enough to fail.
  changed_data[5] ^= 0x01;
  std::string longer_data = data_ + "!";

  const std::string key_id_altered =
      with_signature_bytes(prehashed_, [](std::string& b) { b[2] ^= 0x01; });
  const std::string relabelled =
      with_signature_bytes(prehashed_, [](std::string& b) { b[1] = 'd'; });
  const std::string legacy_relabelled =
      with_signature_bytes(legacy_, [](std::string& b) { b[1] = 'D'; });
  const std::string signature_altered =
      with_signature_bytes(prehashed_, [](std::string& b) { b[20] ^= 0x40; });
  auto comment_altered = lines_of(prehashed_);
  comment_altered[2] = "trusted comment: timestamp:1700000001\tfile:update";

  const std::string other_signature = other_->sign_text(dir_->path() / "data");
  // Another key's signature under the release key's id: the key id matches,
  // the Ed25519 check does not.
  const std::string other_with_our_id = with_signature_bytes(other_signature, [&](std::string& b) {
    // Copies our key id, bytes 2 to 9, into the other key's signature.
    const std::string ours = unbase64(lines_of(prehashed_)[1]);
    b.replace(2, 8, ours.substr(2, 8));
  });

  struct Case {
    const char* name;
    std::string data;
    std::string signature;
    std::string error;
  };
  const Case cases[] = {
      {"one byte changed", changed_data, prehashed_, "The signature does not match the data"},
      {"one byte changed, legacy", changed_data, legacy_, "The signature does not match the data"},
      {"one byte more", longer_data, prehashed_, "The signature does not match the data"},
      {"another key", data_, other_signature, "The signature was made with another key"},
      {"key id altered", data_, key_id_altered, "The signature was made with another key"},
      {"another key under our key id", data_, other_with_our_id,
       "The signature does not match the data"},
      {"signature altered", data_, signature_altered, "The signature does not match the data"},
      {"ED relabelled Ed", data_, relabelled, "The signature does not match the data"},
      {"Ed relabelled ED", data_, legacy_relabelled, "The signature does not match the data"},
      {"trusted comment altered", data_, join_lines(comment_altered),
       "The signature of the trusted comment does not match"},
  };
  // For "ED" signatures the streamed check must fail with the same error. For "Ed" ones it refuses
  // before checking, because only a hash was fed.
  for (const auto& c : cases) {
    auto result = verify(c.data, c.signature, *key_);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().text, c.error) << c.name;

    // The same through the hash fed in pieces, where the signature is "ED".
    auto streamed = verify_streamed(c.data, c.signature, *key_);
    ASSERT_FALSE(streamed.ok()) << c.name;
    const bool prehashed = unbase64(lines_of(c.signature)[1]).substr(0, 2) == "ED";
    EXPECT_EQ(streamed.error().text,
              prehashed ? c.error : "The signature is over the data itself, not over its hash")
        << c.name;
  }
}

TEST_F(Minisign, HashFedInPiecesEqualsTheHashOfTheWhole) {
  // The reference: libsodium's unkeyed BLAKE2b of the whole data, with a 64-byte digest.
  std::array<std::uint8_t, 64> whole{};
  crypto_generichash(whole.data(), whole.size(), bytes_of(data_).data(), data_.size(), nullptr, 0);

  // BLAKE2b works in 128-byte blocks: pieces around and across their edges,
  // empty pieces, and a split into single bytes.
  const std::vector<std::vector<std::size_t>> splits = {
      {},
      {0},
      {0, 0, 0},
      {1},
      {127},
      {128},
      {129},
      {128, 0, 128, 0, 1},
      {127, 2, 127},
      {255, 1, 256, 0, 16384},
      {16384, 16384, 16384},
      {data_.size() - 1},
      {data_.size(), 0, 0},
      std::vector<std::size_t>(data_.size(), 1),
  };
  for (std::size_t i = 0; i < std::size(splits); ++i) {
    SCOPED_TRACE(i);
    const auto streamed = streamed_prehash(data_, splits[i]);
    EXPECT_EQ(streamed, whole);
    auto key = decode_minisign_public_key(key_->pubkey());
    auto signature = decode_minisign_signature(base64(prehashed_));
    ASSERT_TRUE(key.ok() && signature.ok());
    // Each piecewise hash must also verify the tool's prehashed signature, not only equal the
    // reference digest.
    EXPECT_TRUE(verify_minisign_prehashed(streamed, *key, *signature).ok());
  }

  // Nothing fed: the hash of no bytes, which the tool signs for an empty file.
  std::array<std::uint8_t, 64> empty{};
  // The digest of zero bytes, which a stream that was fed nothing must match.
  crypto_generichash(empty.data(), empty.size(), nullptr, 0, nullptr, 0);
  EXPECT_EQ(streamed_prehash("", {0, 0}), empty);
}

TEST_F(Minisign, HashCheckRefusesLegacySignatures) {
  auto key = decode_minisign_public_key(key_->pubkey());
  auto legacy = decode_minisign_signature(base64(legacy_));
  ASSERT_TRUE(key.ok() && legacy.ok());
  // The legacy signature decodes with prehashed false, which the hash-only check must refuse.
  ASSERT_FALSE(legacy->prehashed);
  auto result = verify_minisign_prehashed(streamed_prehash(data_, {}), *key, *legacy);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "The signature is over the data itself, not over its hash");
}

TEST_F(Minisign, MalformedSignaturesAreRefused) {
  const auto lines = lines_of(prehashed_);
  // Replaces line i of the prehashed .minisig and base64-encodes the whole text again.
  auto replace = [&](std::size_t i, std::string line) {
    auto changed = lines;
    changed[i] = std::move(line);
    return base64(join_lines(changed));
  };
  const std::pair<std::string, std::string> cases[] = {
      {"", "The signature does not have 4 lines"},
      {"not base64!", "The signature is not valid base64"},
      {base64(prehashed_) + "=", "The signature is not valid base64"},
      {base64(join_lines({lines[0], lines[1], lines[2]})), "The signature does not have 4 lines"},
      {base64(prehashed_ + "\n"), "The signature does not have 4 lines"},
      {replace(0, "comment: x"), "The signature does not begin with an untrusted comment"},
      {replace(1, "RUQ="), "The signature line is not 74 bytes of base64"},
      {replace(1, "%%%"), "The signature line is not 74 bytes of base64"},
      {replace(1, base64("Ex" + unbase64(lines[1]).substr(2))),
       "The signature's algorithm is neither \"ED\" nor \"Ed\""},
      {replace(2, "trusted comment:x"), "The signature has no trusted comment line"},
      {replace(2, "untrusted comment: x"), "The signature has no trusted comment line"},
      {replace(3, base64(std::string(63, 'a'))),
       "The trusted comment's signature is not 64 bytes of base64"},
  };
  // Each malformed signature must fail with exactly its message, before any check of the data.
  for (const auto& [signature, error] : cases) {
    auto result = verify_minisign(bytes_of(data_), key_->pubkey(), signature);
    ASSERT_FALSE(result.ok()) << error;
    EXPECT_EQ(result.error().text, error);
  }
  // Line ends written as CR LF are read like LF.
  std::string crlf;
  // The same four lines, ended with CR LF, must still verify.
  for (const auto& line : lines) crlf += line + "\r\n";
  EXPECT_TRUE(verify(data_, crlf, *key_).ok());
}

TEST_F(Minisign, MalformedPublicKeysAreRefused) {
  // The .pub file has a comment line and a base64 key line of 42 bytes: a 2-byte tag, an 8-byte
  // key id and a 32-byte Ed25519 key.
  const auto lines = lines_of(updater_testing::read_file(key_->public_file));
  const std::pair<std::string, std::string> cases[] = {
      {"", "The public key does not have 2 lines"},
      {"@@@@", "The public key is not valid base64"},
      {base64(lines[1] + "\n"), "The public key does not have 2 lines"},
      {base64(join_lines({"comment", lines[1]})),
       "The public key does not begin with an untrusted comment"},
      {base64(join_lines({lines[0], lines[1].substr(4)})),
       "The public key's key line is not 42 bytes of base64"},
      {base64(join_lines({lines[0], base64("ED" + unbase64(lines[1]).substr(2))})),
       "The public key is not an Ed25519 minisign key"},
  };
  // A key error must come from decode_minisign_public_key, and verify_minisign must report the
  // same text unchanged.
  for (const auto& [pubkey, error] : cases) {
    auto key = decode_minisign_public_key(pubkey);
    ASSERT_FALSE(key.ok()) << error;
    EXPECT_EQ(key.error().text, error);
    auto result = verify_minisign(bytes_of(data_), pubkey, base64(prehashed_));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, error);
  }
}

}  // namespace
}  // namespace lumivane::services
