#pragma once
// The two page calls of the update flow, as the script texts handed to the
// main window's web view. Each does nothing when the page lacks its callback.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumivane::update {

// if (window.lumivaneUpdateState) { window.lumivaneUpdateState("<phase>", <progress>); }
std::string update_state_script(std::string_view phase, std::uint8_t progress);

// if (window.lumivaneUpdateProgress) { window.lumivaneUpdateProgress(<progress>); }
std::string update_progress_script(std::uint8_t progress);

}  // namespace lumivane::update
