#pragma once
// Which system generator fill_random_bytes draws from on this machine.

namespace lumivane::os::win32 {

enum class RandomSource { kProcessPrng, kBCryptGenRandom };

RandomSource random_source();

}  // namespace lumivane::os::win32
