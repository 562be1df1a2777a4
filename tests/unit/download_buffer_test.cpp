#include "services/updater/download_buffer.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#ifdef _WIN32
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace lumivane::services {
namespace {

std::vector<std::uint8_t> sample_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
  return bytes;
}

MinisignPrehashValue hash_of(std::span<const std::uint8_t> bytes) {
  MinisignPrehashValue hash{};
  crypto_generichash(hash.data(), hash.size(), bytes.data(), bytes.size(), nullptr, 0);
  return hash;
}

MinisignPrehash started_prehash() {
  auto prehash = MinisignPrehash::start();
  EXPECT_TRUE(prehash.ok());
  return std::move(*prehash);
}

// Appends `bytes` in pieces of the sizes given in turn (repeated from the
// start when they run out).
void append_in_pieces(DownloadBuffer& buffer, std::span<const std::uint8_t> bytes,
                      const std::vector<std::size_t>& pieces) {
  std::size_t turn = 0;
  while (!bytes.empty()) {
    const std::size_t piece = std::min(pieces[turn++ % pieces.size()], bytes.size());
    buffer.append(bytes.first(piece));
    bytes = bytes.subspan(piece);
  }
}

TEST(DownloadBuffer, KeepsTheBytesAndHashesThemHoweverTheyArrive) {
  const auto data = sample_bytes(300000);
  const auto whole = hash_of(data);

  struct Reservation {
    const char* name;
    std::optional<std::size_t> size;
  };
  const Reservation reservations[] = {
      {"none", std::nullopt},
      {"exact", data.size()},
      {"more than arrives", data.size() * 2},
      {"outgrown after a third", data.size() / 3},
      {"outgrown at once", 1},
  };
  const std::vector<std::vector<std::size_t>> splits = {
      {data.size()}, {16384}, {0, 16384, 0, 1}, {1, 127, 128, 129, 4000}, {70001},
  };
  // Small batches make the pool take turns with the appending thread often.
  const std::size_t batches[] = {7, 777, 16384, DownloadBuffer::kHashBatch};

  for (const auto& reservation : reservations) {
    for (std::size_t s = 0; s < splits.size(); ++s) {
      for (std::size_t batch : batches) {
        SCOPED_TRACE(testing::Message()
                     << reservation.name << ", split " << s << ", batch " << batch);
        DownloadBuffer buffer(started_prehash(), batch);
        if (reservation.size) buffer.reserve(*reservation.size);
        append_in_pieces(buffer, data, splits[s]);
        EXPECT_EQ(buffer.finish_prehash(), whole);
        EXPECT_EQ(buffer.bytes(), data);
      }
    }
  }
}

TEST(DownloadBuffer, NothingAppendedHashesNoBytes) {
  for (bool reserve : {false, true}) {
    DownloadBuffer buffer(started_prehash(), 1);
    if (reserve) buffer.reserve(1000);
    buffer.append({});
    EXPECT_EQ(buffer.finish_prehash(), hash_of({}));
    EXPECT_TRUE(buffer.bytes().empty());
  }
}

TEST(DownloadBuffer, WithoutAPrehashOnlyKeepsTheBytes) {
  const auto data = sample_bytes(50000);
  DownloadBuffer buffer(std::nullopt, 1);
  buffer.reserve(data.size());
  append_in_pieces(buffer, data, {333});
  EXPECT_EQ(buffer.finish_prehash(), std::nullopt);
  EXPECT_EQ(buffer.bytes(), data);
}

TEST(DownloadBuffer, GoesAwayWhileThePoolHashes) {
  // A download that fails part way: the buffer goes without a finish while
  // batches may still be under way or waiting on the pool.
  const auto data = sample_bytes(4 * 1024 * 1024);
  for (int round = 0; round < 20; ++round) {
    auto buffer = std::make_unique<DownloadBuffer>(started_prehash(), 4096);
    buffer->reserve(data.size());
    append_in_pieces(*buffer, std::span(data).first(data.size() / 2 + round), {16384});
    buffer.reset();
  }
}

TEST(DownloadBuffer, LargeRoomIsFaultedInBesideTheBytes) {
  // A room this large is faulted in on the pool while the bytes arrive; the
  // bytes must come out whole whether the room is filled, outgrown part way
  // (it moves under the faulting) or the buffer goes before anything arrives.
  constexpr std::size_t kMiB = 1024 * 1024;
  const auto data = sample_bytes(12 * kMiB);
  const auto whole = hash_of(data);
  struct Case {
    const char* name;
    std::size_t room;
    std::size_t appended;
  };
  const Case cases[] = {
      {"filled", data.size(), data.size()},
      {"outgrown", 9 * kMiB, data.size()},
      {"gone at once", 64 * kMiB, 0},
      {"gone part way", 64 * kMiB, 3 * kMiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto buffer = std::make_unique<DownloadBuffer>(started_prehash());
    buffer->reserve(c.room);
    append_in_pieces(*buffer, std::span(data).first(c.appended), {16384});
    if (c.appended == data.size()) {
      EXPECT_EQ(buffer->finish_prehash(), whole);
      EXPECT_EQ(buffer->bytes(), data);
    }
    buffer.reset();
  }
}

// The process's resident memory in bytes (Windows: its working set).
std::size_t resident_bytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
#else
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

TEST(DownloadBuffer, AnAnnouncedSizeTakesMemoryOnlyAsTheBytesArrive) {
  // A room of 256 MiB with 1 MiB received: only the bytes and the step
  // faulted in ahead of them may be resident, however long the rest takes.
  constexpr std::size_t kMiB = 1024 * 1024;
  const auto data = sample_bytes(kMiB);
  const std::size_t before = resident_bytes();
  DownloadBuffer buffer(started_prehash());
  buffer.reserve(256 * kMiB);
  append_in_pieces(buffer, data, {16384});
  // The pool would have faulted the whole room in well within this.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::size_t grown = resident_bytes() - std::min(before, resident_bytes());
  EXPECT_LT(grown, 96 * kMiB) << grown / kMiB << " MiB resident for 1 MiB received";
  EXPECT_EQ(buffer.finish_prehash(), hash_of(data));
}

}  // namespace
}  // namespace lumivane::services
