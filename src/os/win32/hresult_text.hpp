#pragma once
// Texts of failed COM calls (HRESULTs), in the form of base/hresult_text.hpp,
// with the description the failed call left behind.

#include <cstdint>
#include <string>

namespace lumivane::os::win32 {

// The description of a call that just failed with `code`: the one the call
// left in the thread's error object (which this takes, clearing it), else the
// system's message for the code; empty when there is neither. Wine has no
// message for some common codes (E_NOINTERFACE, E_POINTER).
std::string hresult_description(std::uint32_t code);

// hresult_text of the code with hresult_description.
std::string hresult_error_text(std::uint32_t code);

}  // namespace lumivane::os::win32
