#pragma once
// Bytes from the operating system's cryptographic random source
// (ProcessPrng on Windows, falling back to BCryptGenRandom; getrandom on Linux).

#include <cstddef>
#include <span>

namespace lumivane::os {

// Fills `out`; a source that fails is a broken invariant and ends the process.
void fill_random_bytes(std::span<std::byte> out);

}  // namespace lumivane::os
