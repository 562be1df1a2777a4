/*
 * Builds the two guarded page-call scripts as text for the main window's web view.
 */
#include "update/update_scripts.hpp"

#include "base/json_string.hpp"

namespace lumivane::update {

// With phase checking and progress 0 this yields the call lumivaneUpdateState("checking", 0)
// inside the guard.
std::string update_state_script(std::string_view phase, std::uint8_t progress) {
  std::string script = "if (window.lumivaneUpdateState) { window.lumivaneUpdateState(";
  append_json_string(script, phase);
  script += ", ";
  script += std::to_string(static_cast<unsigned>(progress));
  script += "); }";
  return script;
}

std::string update_progress_script(std::uint8_t progress) {
  return "if (window.lumivaneUpdateProgress) { window.lumivaneUpdateProgress(" +
         std::to_string(static_cast<unsigned>(progress)) + "); }";
}

}  // namespace lumivane::update
