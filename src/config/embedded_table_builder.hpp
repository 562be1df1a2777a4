#pragma once
// Builds an embedded-file table at build time: compresses each file into one
// Brotli stream and searches the hash key and displacement pairs that put every
// key into a slot of its own. The search starts from a fixed seed, so the same
// files always give the same table.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "config/embedded_file_table.hpp"

namespace lumivane::config {

struct EmbeddedSourceFile {
  std::string key;  // "/" + path relative to the front-end folder, forward slashes
  std::vector<std::uint8_t> content;
};

// A table that owns its bytes; view() refers into it and lives as long as it.
struct BuiltEmbeddedTable {
  std::uint64_t hash_key = 0;
  std::vector<DisplacementPair> displacements;
  std::vector<EmbeddedFileEntry> entries;  // indexed by slot
  std::string key_bytes;
  std::vector<std::uint8_t> data_bytes;

  EmbeddedFileTable view() const;
};

// One complete Brotli stream (quality 11, 22-bit window).
Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> content);

// Number of buckets for n keys: one per five keys, rounded up.
std::size_t embedded_bucket_count(std::size_t key_count);

// The files may come in any order. Fails on a key that does not begin with "/",
// a duplicate key, sizes beyond 32 bits, a failing compression, or when no hash
// key of the search gives distinct slots.
Result<BuiltEmbeddedTable> build_embedded_table(const std::vector<EmbeddedSourceFile>& files);

}  // namespace lumivane::config
