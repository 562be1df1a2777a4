/*
 * Declares the numeric id the operating system gives this process.
 */
#pragma once

#include <cstdint>

namespace lumivane::os {

std::uint32_t current_process_id();

}  // namespace lumivane::os
