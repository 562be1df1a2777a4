// Cryptographic random bytes on Windows: ProcessPrng from
// bcryptprimitives.dll (Windows 10 and later; it cannot fail), or
// BCryptGenRandom with the system's preferred generator where that library or
// function is missing (older systems, Wine 8).

#include "os/random_bytes.hpp"

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <limits>

#include "os/fatal_exit.hpp"
#include "os/win32/random_source.hpp"

namespace lumivane::os {

namespace {

using ProcessPrngFn = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

// Looked up once; the library stays loaded for the life of the process.
ProcessPrngFn process_prng() {
  static const ProcessPrngFn fn = [] {
    HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return ProcessPrngFn{};
    return reinterpret_cast<ProcessPrngFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")));
  }();
  return fn;
}

}  // namespace

namespace win32 {

RandomSource random_source() {
  return process_prng() != nullptr ? RandomSource::kProcessPrng : RandomSource::kBCryptGenRandom;
}

}  // namespace win32

void fill_random_bytes(std::span<std::byte> out) {
  auto* data = reinterpret_cast<PUCHAR>(out.data());
  std::size_t left = out.size();
  if (ProcessPrngFn fn = process_prng()) {
    if (fn(data, left) == FALSE) fatal_exit("ProcessPrng failed");
    return;
  }
  while (left > 0) {
    const auto chunk =
        static_cast<ULONG>(std::min<std::size_t>(left, std::numeric_limits<ULONG>::max()));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, data, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      fatal_exit("BCryptGenRandom failed");
    }
    data += chunk;
    left -= chunk;
  }
}

}  // namespace lumivane::os
