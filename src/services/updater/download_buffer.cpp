#include "services/updater/download_buffer.hpp"

#include <asio/post.hpp>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

#include "runtime/runtime.hpp"

namespace lumivane::services {
namespace {

// Below this the page faults of filling the room cost little.
constexpr std::size_t kLargePagesFrom = 8 * 1024 * 1024;
// The room is faulted in this much at a time, so that stopping waits little.
constexpr std::size_t kFaultStep = 2 * 1024 * 1024;

// The whole pages inside the reserved room, or nothing when it is small.
std::span<std::uint8_t> reserved_pages(std::vector<std::uint8_t>& bytes) {
#if defined(__linux__)
  if (bytes.capacity() < kLargePagesFrom) return {};
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto data = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t begin = (data + page - 1) / page * page;
  const std::uintptr_t end = (data + bytes.capacity()) / page * page;
  if (end <= begin) return {};
  return {reinterpret_cast<std::uint8_t*>(begin), end - begin};
#else
  (void)bytes;
  return {};
#endif
}

// Asks the system to back the room with large pages where it can (Linux:
// transparent huge pages), so that filling it takes one page fault per 2 MiB
// instead of one per 4 KiB, and freeing it is as much quicker. Advice only:
// without it the buffer works the same.
void prefer_large_pages(std::span<std::uint8_t> pages) {
#if defined(__linux__)
  if (!pages.empty()) (void)madvise(pages.data(), pages.size(), MADV_HUGEPAGE);
#else
  (void)pages;
#endif
}

// Faults in one step of the room as a write would, without writing: the
// system clears the fresh pages now. False when it cannot.
bool fault_in(std::span<std::uint8_t> step) {
#if defined(MADV_POPULATE_WRITE)
  return madvise(step.data(), step.size(), MADV_POPULATE_WRITE) == 0;
#else
  (void)step;
  return false;
#endif
}

}  // namespace

// Faulting in the reserved room ahead of the bytes, on the pool. A fresh page
// is cleared by the system when it is first written; without this that
// happens on the receiving thread while it copies each chunk in, nearly half
// of its work. The bytes are never touched here, only the pages under them,
// and never more than kFaultAhead past the bytes, so that an announced size
// takes no memory before its bytes come.
struct DownloadBuffer::Prefault {
  explicit Prefault(std::span<std::uint8_t> room) : pages(room) {}

  const std::span<std::uint8_t> pages;
  std::mutex mutex;
  std::condition_variable idle;
  std::size_t faulted = 0;  // of `pages`, from its start
  std::size_t wanted = 0;   // faulted in up to here when the pool gets to it
  bool posted = false;      // a run waits on the pool
  bool running = false;     // a step is faulting pages in
  bool stopped = false;     // no step may start

  static void run(const std::shared_ptr<Prefault>& self) {
    Prefault& p = *self;
    std::unique_lock lock(p.mutex);
    p.posted = false;
    while (!p.stopped && p.faulted < p.wanted) {
      const std::size_t step = std::min(kFaultStep, p.wanted - p.faulted);
      p.running = true;
      lock.unlock();
      const bool faulted = fault_in(p.pages.subspan(p.faulted, step));
      lock.lock();
      p.running = false;
      p.faulted += step;
      p.idle.notify_all();
      if (!faulted) p.stopped = true;
    }
  }

  // Wants the pages up to `end` (an offset in `pages`); true when a run is to
  // be posted for them.
  bool want(std::size_t end) {
    std::lock_guard lock(mutex);
    wanted = std::max(wanted, std::min(end, pages.size()));
    if (posted || running || stopped || faulted >= wanted) return false;
    posted = true;
    return true;
  }

  // Ends the faulting in: a step under way ends first; one not yet begun
  // never begins.
  void stop() {
    std::unique_lock lock(mutex);
    stopped = true;
    idle.wait(lock, [&] { return !running; });
  }
};

// What the pool's batches and the appending thread share. The prehash belongs
// to the batch under way while `running`, else to the appending thread.
struct DownloadBuffer::Hashing {
  explicit Hashing(MinisignPrehash started, std::size_t batch_size)
      : prehash(std::move(started)), batch(batch_size) {}

  std::mutex mutex;
  std::condition_variable idle;
  MinisignPrehash prehash;
  const std::size_t batch;
  const std::uint8_t* base = nullptr;  // the bytes; they do not move while the pool hashes
  std::size_t published = 0;           // bytes appended so far
  std::size_t hashed = 0;              // bytes in `prehash` so far
  bool posted = false;                 // a batch waits on the pool
  bool running = false;                // a batch reads the bytes
  bool stopped = false;                // no batch may start or go on

  // One batch: hashes what has been published, in steps of `batch` bytes,
  // until it has caught up or is stopped.
  static void run(const std::shared_ptr<Hashing>& self) {
    Hashing& h = *self;
    std::unique_lock lock(h.mutex);
    h.posted = false;
    while (!h.stopped && h.published > h.hashed) {
      const std::size_t length = std::min(h.published - h.hashed, h.batch);
      const std::span<const std::uint8_t> step(h.base + h.hashed, length);
      h.running = true;
      lock.unlock();
      h.prehash.update(step);
      lock.lock();
      h.hashed += length;
    }
    h.running = false;
    h.idle.notify_all();
  }
};

DownloadBuffer::DownloadBuffer(std::optional<MinisignPrehash> prehash, std::size_t hash_batch,
                               std::size_t room_limit)
    : prehash_(std::move(prehash)),
      hash_batch_(std::max<std::size_t>(hash_batch, 1)),
      room_limit_(room_limit) {}

DownloadBuffer::~DownloadBuffer() {
  if (prefault_) prefault_->stop();
  if (!hashing_) return;
  // A batch under way reads the bytes: let it end its step (at most one batch
  // of hashing) before they go.
  std::unique_lock lock(hashing_->mutex);
  hashing_->stopped = true;
  hashing_->idle.wait(lock, [&] { return !hashing_->running; });
}

void DownloadBuffer::reserve(std::size_t size) {
  bytes_.reserve(size);
  const auto pages = reserved_pages(bytes_);
  prefer_large_pages(pages);
  if (!pages.empty() && bytes_.empty() && !prefault_) {
    prefault_ = std::make_shared<Prefault>(pages);
    fault_ahead();
  }
  if (prehash_ && size > 0 && bytes_.empty() && !hashing_) {
    hashing_ = std::make_shared<Hashing>(std::move(*prehash_), hash_batch_);
    prehash_.reset();
  }
}

void DownloadBuffer::append(std::span<const std::uint8_t> chunk) {
  if (chunk.size() > bytes_.capacity() - bytes_.size()) {
    // The bytes move: nothing on the pool may read them or their pages now.
    if (prefault_) {
      prefault_->stop();
      prefault_.reset();
    }
    if (hashing_) stop_pool_hashing();
    const std::size_t needed = bytes_.size() + chunk.size();
    const std::size_t doubled =
        bytes_.capacity() > room_limit_ / 2 ? room_limit_ : bytes_.capacity() * 2;
    bytes_.reserve(std::max(needed, std::min(doubled, room_limit_)));
  }
  bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
  if (prefault_) fault_ahead();
  if (hashing_) {
    publish();
  } else if (prehash_) {
    prehash_->update(chunk);
  }
}

std::optional<MinisignPrehashValue> DownloadBuffer::finish_prehash() {
  if (hashing_) stop_pool_hashing();
  if (!prehash_) return std::nullopt;
  auto value = prehash_->finish();
  prehash_.reset();
  return value;
}

void DownloadBuffer::fault_ahead() {
  // The pages' offset of the end of the bytes, then the step ahead of it.
  const auto begin = static_cast<std::size_t>(prefault_->pages.data() - bytes_.data());
  const std::size_t end = bytes_.size() + kFaultAhead;
  if (end > begin && prefault_->want(end - begin)) {
    asio::post(runtime::pool(), [prefault = prefault_] { Prefault::run(prefault); });
  }
}

void DownloadBuffer::publish() {
  bool post = false;
  {
    std::lock_guard lock(hashing_->mutex);
    hashing_->base = bytes_.data();
    hashing_->published = bytes_.size();
    if (!hashing_->posted && !hashing_->running &&
        hashing_->published - hashing_->hashed >= hashing_->batch) {
      hashing_->posted = true;
      post = true;
    }
  }
  if (post) asio::post(runtime::pool(), [hashing = hashing_] { Hashing::run(hashing); });
}

void DownloadBuffer::stop_pool_hashing() {
  std::size_t hashed = 0;
  {
    // A batch under way ends after its current step, at most one batch of
    // hashing; one still waiting on the pool will find the hashing stopped.
    std::unique_lock lock(hashing_->mutex);
    hashing_->stopped = true;
    hashing_->idle.wait(lock, [&] { return !hashing_->running; });
    prehash_.emplace(std::move(hashing_->prehash));
    hashed = hashing_->hashed;
  }
  hashing_.reset();
  prehash_->update(std::span(bytes_).subspan(hashed));
}

}  // namespace lumivane::services
