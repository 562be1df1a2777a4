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
// A large reserved room is also faulted in on the pool a bounded step ahead of
// the bytes (kFaultAhead), so that the system clears its fresh pages there and
// not on the receiving thread; the room beyond that step is only address
// space, so memory is taken as the bytes arrive, never for bytes announced.
// Without a reservation the room grows by doubling, up to the room limit.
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
  // How far ahead of the bytes the reserved room is faulted in.
  static constexpr std::size_t kFaultAhead = 16 * 1024 * 1024;

  // With `prehash`, the bytes are hashed into it; without, only kept. A room
  // that has to grow grows to at most `room_limit` bytes (more only for bytes
  // appended past it).
  explicit DownloadBuffer(std::optional<MinisignPrehash> prehash,
                          std::size_t hash_batch = kHashBatch,
                          std::size_t room_limit = static_cast<std::size_t>(-1));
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

  // Asks the pool to fault in the room up to kFaultAhead past the bytes.
  void fault_ahead();

  std::vector<std::uint8_t> bytes_;
  std::optional<MinisignPrehash> prehash_;  // held here while the pool does not hash
  std::size_t hash_batch_;
  std::size_t room_limit_;
  std::shared_ptr<Hashing> hashing_;  // while the pool hashes
  std::shared_ptr<Prefault> prefault_;
};

}  // namespace lumivane::services
