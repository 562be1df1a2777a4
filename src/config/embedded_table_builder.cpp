/*
 * Builds the embedded file table so that a lookup finds each file with one probe. Files are sorted
 * by key and checked. Hash keys are then drawn from a fixed splitmix64 sequence until try_hash_key
 * finds displacement pairs that send every key to its own slot, with exactly as many slots as
 * keys. Entries are written in slot order, and each key and its Brotli stream are appended to the
 * byte arrays. The seed, the sort and the search order are fixed, so the same files yield the same
 * table.
 */
#include "config/embedded_table_builder.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <string_view>

#include "config/siphash13.hpp"

namespace lumivane::config {
namespace {

// Highest Brotli quality, with a window of 2^22 bytes.
constexpr int kBrotliQuality = 11;
constexpr int kBrotliWindowBits = 22;

// Hash keys are drawn from this sequence (splitmix64 from a fixed seed) until
// one admits displacements for every bucket.
constexpr std::uint64_t kHashKeySeed = 0x4c756d6976616e65ULL;
constexpr int kHashKeyAttempts = 10000;

struct EncoderDeleter {
  void operator()(BrotliEncoderState* state) const { BrotliEncoderDestroyInstance(state); }
};
using EncoderPtr = std::unique_ptr<BrotliEncoderState, EncoderDeleter>;

// Advances state in place, so successive calls give successive values of the sequence.
std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

struct KeyHash {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

// Splits the hash exactly as embedded_slot_of does: g picks the bucket, and f1 and f2 feed the
// slot mix.
KeyHash hash_key_parts(std::uint64_t hash_key, std::string_view key) {
  const SipHash128 h = siphash13_128(0, hash_key, key);
  return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
          static_cast<std::uint32_t>(h.h2)};
}

// The sum must wrap in 32 bits like the reader's slot computation, or built slots and looked-up
// slots would differ.
std::size_t slot_for(const KeyHash& h, const DisplacementPair& d, std::size_t n) {
  const std::uint32_t mixed = d.d2 + h.f1 * d.d1 + h.f2;  // wraps modulo 2^32
  return mixed % n;
}

// Displacements putting every key into a free slot of its own under this hash
// key, or nothing. Index i of the result is the slot of key i.
std::optional<std::pair<std::vector<DisplacementPair>, std::vector<std::size_t>>> try_hash_key(
    std::uint64_t hash_key, const std::vector<std::string_view>& keys, std::size_t buckets) {
  const std::size_t n = keys.size();
  std::vector<KeyHash> hashes;
  hashes.reserve(n);
  // Keys are grouped by g modulo the bucket count, the same index the reader uses into its
  // displacement pairs.
  std::vector<std::vector<std::size_t>> members(buckets);
  for (std::size_t i = 0; i < n; ++i) {
    hashes.push_back(hash_key_parts(hash_key, keys[i]));
    members[hashes.back().g % buckets].push_back(i);
  }

  // Largest buckets first, while the most slots are free.
  std::vector<std::size_t> order(buckets);
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps equal-sized buckets in index order, so the search, and with it the
  // table, stays deterministic.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return members[a].size() > members[b].size();
  });

  std::vector<DisplacementPair> displacements(buckets);
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> slots(n);
  std::vector<std::size_t> trial;
  for (std::size_t bucket : order) {
    if (members[bucket].empty()) continue;
    bool placed = false;
    // Pairs are tried with d1 in the outer loop and d2 in the inner one, each from 0 to n - 1, and
    // the first pair that fits is kept. With 3 keys, d1 = 0 and d2 = 1 send each key of the bucket
    // to slot (1 + f2) mod 3.
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        trial.clear();
        bool fits = true;
        for (std::size_t i : members[bucket]) {
          const std::size_t slot = slot_for(hashes[i], {d1, d2}, n);
          // A slot fails if an earlier bucket took it or another key of this bucket already landed
          // there in this trial. Slots are marked taken only once the whole bucket fits.
          if (taken[slot] || std::find(trial.begin(), trial.end(), slot) != trial.end()) {
            fits = false;
            break;
          }
          trial.push_back(slot);
        }
        if (!fits) continue;
        displacements[bucket] = {d1, d2};
        for (std::size_t k = 0; k < trial.size(); ++k) {
          taken[trial[k]] = true;
          slots[members[bucket][k]] = trial[k];
        }
        placed = true;
      }
    }
    // A single bucket that no pair fits rejects this hash key, and the caller moves on to the next
    // one.
    if (!placed) return std::nullopt;
  }
  return std::make_pair(std::move(displacements), std::move(slots));
}

}  // namespace

// The view's spans point into this object's members, so it is valid only while this object lives
// and those members are unchanged.
EmbeddedFileTable BuiltEmbeddedTable::view() const {
  return EmbeddedFileTable{hash_key, displacements, entries,
                           std::span<const char>(key_bytes.data(), key_bytes.size()), data_bytes};
}

Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> content) {
  EncoderPtr encoder(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  if (!encoder) return make_error("cannot create a Brotli encoder");
  if (!BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, kBrotliQuality) ||
      !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, kBrotliWindowBits) ||
      !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT,
                                 static_cast<std::uint32_t>(std::min<std::size_t>(
                                     content.size(), std::numeric_limits<std::uint32_t>::max())))) {
    return make_error("cannot set the Brotli encoder's parameters");
  }

  // The buffer starts at the library's worst-case size plus a margin; the loop still doubles it
  // whenever it is full.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 64);
  std::size_t produced = 0;
  std::size_t available_in = content.size();
  const std::uint8_t* next_in = content.data();
  // With BROTLI_OPERATION_FINISH the encoder takes all remaining input and closes the stream; the
  // loop repeats until the encoder reports itself finished.
  while (!BrotliEncoderIsFinished(encoder.get())) {
    if (produced == out.size()) out.resize(out.size() * 2);
    std::size_t available_out = out.size() - produced;
    std::uint8_t* next_out = out.data() + produced;
    if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in,
                                     &next_in, &available_out, &next_out, nullptr)) {
      return make_error("Brotli compression failed");
    }
    produced = out.size() - available_out;
  }
  out.resize(produced);
  return out;
}

// One bucket per five keys, rounded up: 1 to 5 keys give 1, 6 give 2, and 0 give 0.
std::size_t embedded_bucket_count(std::size_t key_count) {
  return (key_count + 4) / 5;
}

Result<BuiltEmbeddedTable> build_embedded_table(const std::vector<EmbeddedSourceFile>& input) {
  constexpr std::size_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  // The order the files come in makes no difference to the table.
  std::vector<const EmbeddedSourceFile*> sorted;
  for (const EmbeddedSourceFile& file : input) sorted.push_back(&file);
  // Sorting makes the table independent of input order and puts equal keys next to each other, so
  // the duplicate check below only compares neighbours.
  std::sort(
      sorted.begin(), sorted.end(),
      [](const EmbeddedSourceFile* a, const EmbeddedSourceFile* b) { return a->key < b->key; });
  std::vector<std::string_view> keys;
  for (const EmbeddedSourceFile* file : sorted) keys.push_back(file->key);

  std::size_t total_key_bytes = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].empty() || keys[i].front() != '/') {
      return make_error("embedded file key does not begin with \"/\": \"" + std::string(keys[i]) +
                        "\"");
    }
    if (i > 0 && keys[i] == keys[i - 1]) {
      return make_error("embedded file key appears twice: \"" + std::string(keys[i]) + "\"");
    }
    total_key_bytes += keys[i].size();
  }
  // The total key size is checked here because key offsets are not checked again when entries are
  // written.
  if (keys.size() > kMax32 || total_key_bytes > kMax32) {
    return make_error("too many embedded files for 32-bit offsets");
  }

  BuiltEmbeddedTable table;
  const std::size_t buckets = embedded_bucket_count(keys.size());
  std::vector<std::size_t> slots;
  std::uint64_t state = kHashKeySeed;
  // An empty table still takes the sequence's first value as its hash key. With no displacement
  // pairs, embedded_slot_of finds no slot for any key.
  if (keys.empty()) {
    table.hash_key = splitmix64(state);
    return table;  // no displacement pairs: every key is absent
  }
  bool found = false;
  // Each attempt takes the next value of the sequence; after kHashKeyAttempts failures the build
  // stops with an error.
  for (int attempt = 0; attempt < kHashKeyAttempts && !found; ++attempt) {
    const std::uint64_t candidate = splitmix64(state);
    auto placement = try_hash_key(candidate, keys, buckets);
    if (!placement) continue;
    table.hash_key = candidate;
    table.displacements = std::move(placement->first);
    slots = std::move(placement->second);
    found = true;
  }
  if (!found) return make_error("no hash key puts the embedded files into distinct slots");

  std::vector<std::size_t> file_in_slot(keys.size());
  // Inverts the key-to-slot map. The n slots are distinct and lie in 0 to n - 1, so every slot
  // gets exactly one file.
  for (std::size_t i = 0; i < keys.size(); ++i) file_in_slot[slots[i]] = i;

  table.entries.resize(keys.size());
  for (std::size_t slot = 0; slot < keys.size(); ++slot) {
    const EmbeddedSourceFile& file = *sorted[file_in_slot[slot]];
    Result<std::vector<std::uint8_t>> stream = brotli_compress(file.content);
    if (!stream) return make_error(stream.error().text + " for \"" + file.key + "\"");
    // The check runs before appending, so every data_offset and data_length fits in 32 bits.
    if (table.data_bytes.size() + stream->size() > kMax32) {
      return make_error("embedded files exceed 32-bit offsets at \"" + file.key + "\"");
    }
    EmbeddedFileEntry& entry = table.entries[slot];
    entry.key_offset = static_cast<std::uint32_t>(table.key_bytes.size());
    entry.key_length = static_cast<std::uint32_t>(file.key.size());
    entry.data_offset = static_cast<std::uint32_t>(table.data_bytes.size());
    entry.data_length = static_cast<std::uint32_t>(stream->size());
    table.key_bytes += file.key;
    table.data_bytes.insert(table.data_bytes.end(), stream->begin(), stream->end());
  }
  return table;
}

}  // namespace lumivane::config
