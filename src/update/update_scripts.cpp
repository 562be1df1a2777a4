#include "update/update_scripts.hpp"

namespace lumivane::update {
namespace {

// A double-quoted string literal: quote, backslash and control characters
// escaped with a backslash.
void append_quoted(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
          out += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string update_state_script(std::string_view phase, std::uint8_t progress) {
  std::string script = "if (window.lumivaneUpdateState) { window.lumivaneUpdateState(";
  append_quoted(script, phase);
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
