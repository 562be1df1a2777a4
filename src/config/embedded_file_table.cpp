/*
 * Reads the compiled-in file table. A key is hashed, its bucket's displacement pair picks one
 * slot, and the entry there counts only if its stored key equals the requested one. That entry's
 * Brotli stream is bounds-checked against the data bytes and decoded into a buffer that doubles
 * until the stream ends. The slot arithmetic must stay identical to the builder's slot_for and
 * hash_key_parts, or lookups land in the wrong slot.
 */
#include "config/embedded_file_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "config/siphash13.hpp"

namespace lumivane::config {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using DecoderPtr = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

std::string_view EmbeddedFileTable::key_of(const EmbeddedFileEntry& entry) const {
  // The test compares the length with the room left after the offset instead of adding offset and
  // length, so it cannot wrap. An entry outside the key bytes yields an empty view, which cannot
  // equal any nonempty key.
  if (entry.key_offset > key_bytes.size() ||
      entry.key_length > key_bytes.size() - entry.key_offset) {
    return {};
  }
  return std::string_view(key_bytes.data() + entry.key_offset, entry.key_length);
}

std::span<const std::uint8_t> EmbeddedFileTable::stored_bytes_of(
    const EmbeddedFileEntry& entry) const {
  if (entry.data_offset > data_bytes.size() ||
      entry.data_length > data_bytes.size() - entry.data_offset) {
    return {};
  }
  return data_bytes.subspan(entry.data_offset, entry.data_length);
}

std::optional<std::size_t> embedded_slot_of(const EmbeddedFileTable& table, std::string_view key) {
  if (table.displacements.empty() || table.entries.empty()) return std::nullopt;
  const SipHash128 hash = siphash13_128(0, table.hash_key, key);
  // The high half of h1 picks the bucket, and the low halves of h1 and h2 feed the mix. With d1 =
  // 3, d2 = 5, f1 = 2, f2 = 7 and 4 entries, mixed = 5 + 6 + 7 = 18, so the slot is 18 mod 4 = 2.
  const auto g = static_cast<std::uint32_t>(hash.h1 >> 32);
  const auto f1 = static_cast<std::uint32_t>(hash.h1);
  const auto f2 = static_cast<std::uint32_t>(hash.h2);
  const DisplacementPair& d = table.displacements[g % table.displacements.size()];
  const std::uint32_t mixed = d.d2 + f1 * d.d1 + f2;  // wraps modulo 2^32
  return mixed % table.entries.size();
}

const EmbeddedFileEntry* find_embedded_entry(const EmbeddedFileTable& table, std::string_view key) {
  const std::optional<std::size_t> slot = embedded_slot_of(table, key);
  if (!slot) return nullptr;
  const EmbeddedFileEntry& entry = table.entries[*slot];
  // A slot exists for every key, so comparing the stored key is what rejects keys that merely hash
  // onto an occupied slot. The length test is a cheap first filter.
  if (entry.key_length != key.size() || table.key_of(entry) != key) return nullptr;
  return &entry;
}

std::optional<std::vector<std::uint8_t>> lookup_embedded_file(const EmbeddedFileTable& table,
                                                              std::string_view key) {
  const EmbeddedFileEntry* entry = find_embedded_entry(table, key);
  if (entry == nullptr) return std::nullopt;
  const std::span<const std::uint8_t> stored = table.stored_bytes_of(*entry);
  // An out-of-range entry makes stored_bytes_of return an empty span, whose size differs from a
  // nonzero data_length. The compressed size serves as the decoder's first buffer size.
  if (stored.size() != entry->data_length) return std::nullopt;  // entry points outside the data
  return brotli_decompress(stored, stored.size());
}

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream,
                                                           std::size_t initial_capacity) {
  DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  // The buffer holds at least one byte, because doubling an empty buffer would leave it empty and
  // the loop would never end. With 100 initial bytes and 350 bytes of output, the buffer grows to
  // 200, then 400, and is cut to 350.
  std::vector<std::uint8_t> out(std::max<std::size_t>(initial_capacity, 1));
  std::size_t produced = 0;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  for (;;) {
    std::size_t available_out = out.size() - produced;
    std::uint8_t* next_out = out.data() + produced;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder advances next_out and shrinks available_out, so the bytes written so far are the
    // buffer size minus what is left.
    produced = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::nullopt;  // bytes after the end of the stream
        out.resize(produced);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      // All input is supplied from the first call, so a request for more input means the stream
      // stopped early.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace lumivane::config
