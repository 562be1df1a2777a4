#pragma once
// The bytes of a download, kept in memory in one piece, and, for an "ED"
// signature, their BLAKE2b-512 prehash computed while they arrive.
//
// Hashing is as costly as receiving, so with room reserved up front it runs
// beside the download on the runtime's pool, a batch at a time, reading the
// bytes where they already lie; the caller's thread only copies each chunk in.
// What the pool has not hashed when the download ends, and everything after
// the reserved room is outgrown (the buffer then moves), is hashed on the
// caller's thread. With no reservation the caller's thread hashes each chunk.
// A large reserved room is also faulted in on the pool ahead of the bytes, so
// that the system clears its fresh pages there and not on the receiving
// thread.
//
// One thread appends and finishes; the pool only reads bytes already appended.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "services/updater/minisign.hpp"

namespace lumivane::services {

class DownloadBuffer {
 public:
  // Bytes waiting before the pool is asked to hash them.
  static constexpr std::size_t kHashBatch = 256 * 1024;

  // With `prehash`, the bytes are hashed into it; without, only kept.
  explicit DownloadBuffer(std::optional<MinisignPrehash> prehash,
                          std::size_t hash_batch = kHashBatch);
  ~DownloadBuffer();
  DownloadBuffer(const DownloadBuffer&) = delete;
  DownloadBuffer& operator=(const DownloadBuffer&) = delete;

  // Room for `size` bytes, before the first append.
  void reserve(std::size_t size);
  // Throws std::bad_alloc when the bytes cannot be kept.
  void append(std::span<const std::uint8_t> chunk);

  // The prehash of every appended byte; none without a prehash. Once, after
  // the last append.
  std::optional<MinisignPrehashValue> finish_prehash();

  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  struct Hashing;   // shared with the pool's batches
  struct Prefault;  // shared with the pool's page faulting

  // Lets the pool hash what has been appended, asking it for a batch when
  // enough waits and none is under way.
  void publish();
  // Ends hashing on the pool: a batch under way ends first (it reads at most
  // one batch more); the caller's thread then owns the prehash and hashes the
  // rest of the bytes itself.
  void stop_pool_hashing();

  std::vector<std::uint8_t> bytes_;
  std::optional<MinisignPrehash> prehash_;  // held here while the pool does not hash
  std::size_t hash_batch_;
  std::shared_ptr<Hashing> hashing_;  // while the pool hashes
  std::shared_ptr<Prefault> prefault_;
};

}  // namespace lumivane::services
