#pragma once
// The start page's files, compiled into the program as a read-only perfect-hash
// table (compress, hash and displace). Each entry holds one Brotli stream; a
// lookup decompresses it into a fresh buffer. The table is immutable static data
// and may be read from any thread at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lumivane::config {

// One bucket's displacement: slot = (d2 + f1 * d1 + f2) mod 2^32 mod entry count.
struct DisplacementPair {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

// Where an entry's key lies in the table's key bytes and its Brotli stream in
// the table's data bytes.
struct EmbeddedFileEntry {
  std::uint32_t key_offset = 0;
  std::uint32_t key_length = 0;
  std::uint32_t data_offset = 0;
  std::uint32_t data_length = 0;
};

struct EmbeddedFileTable {
  std::uint64_t hash_key = 0;
  std::span<const DisplacementPair> displacements;
  std::span<const EmbeddedFileEntry> entries;  // indexed by slot
  std::span<const char> key_bytes;             // keys: "/" + path, UTF-8
  std::span<const std::uint8_t> data_bytes;    // Brotli streams

  // No content-security-policy hashes are kept: none for all files and none
  // for any single HTML file.
  std::span<const std::string_view> csp_hashes() const { return {}; }
  std::span<const std::string_view> csp_hashes(std::string_view /*html_key*/) const { return {}; }

  std::string_view key_of(const EmbeddedFileEntry& entry) const;
  std::span<const std::uint8_t> stored_bytes_of(const EmbeddedFileEntry& entry) const;
};

// The slot a key hashes to; nothing for a table without displacement pairs
// or entries. Says nothing about whether the key is present.
std::optional<std::size_t> embedded_slot_of(const EmbeddedFileTable& table, std::string_view key);

// The entry stored under exactly this key, or nothing.
const EmbeddedFileEntry* find_embedded_entry(const EmbeddedFileTable& table, std::string_view key);

// The file's content, decompressed into a new buffer, or nothing when the key
// is absent or its stream does not decompress.
std::optional<std::vector<std::uint8_t>> lookup_embedded_file(const EmbeddedFileTable& table,
                                                              std::string_view key);

// Decompresses one complete Brotli stream; nothing when it is malformed,
// truncated or followed by further bytes. The buffer starts with
// `initial_capacity` bytes and grows as needed.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream,
                                                           std::size_t initial_capacity);

// The start page and its images, generated from ui/ when the program is built.
const EmbeddedFileTable& embedded_start_page_files();

}  // namespace lumivane::config
