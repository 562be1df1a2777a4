/*
 * Parses a bridge message text into a BridgeMessage after rewriting lone surrogate escapes, which
 * the JSON parser would otherwise reject. The rewrite walks the text once, tracking whether it is
 * inside a JSON string, and keeps the text's length so every later index stays valid.
 */
#include "shell/bridge_message.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace lumivane::shell {
namespace {

// The UTF-16 code unit of the escape "\uXXXX" at `at` (which points at the
// backslash), if the text holds one there.
std::optional<std::uint32_t> escaped_unit(const std::string& text, std::size_t at) {
  // An escape needs six characters: backslash, 'u' and four hex digits.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  std::uint32_t unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      unit |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      unit |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

bool is_high_surrogate(std::uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(std::uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

void replace_lone_surrogate_escapes(std::string& text) {
  constexpr std::string_view kReplacement = "\\ufffd";  // as long as the escape it replaces
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      // Outside a string only a quote matters; escapes are read only inside strings.
      in_string = c == '"';
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\') continue;
    const auto unit = escaped_unit(text, i);
    if (!unit) {
      // Skipping the escaped character keeps an escaped quote from ending the string and an
      // escaped backslash from starting a new escape.
      ++i;  // the escaped character, whatever it is, belongs to this escape
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const auto next = escaped_unit(text, i + 6);
      if (next && is_low_surrogate(*next)) {
        // Eleven here plus the loop's step moves past both six-character escapes.
        i += 11;  // a whole pair
        continue;
      }
      // Six characters are replaced with six, so the positions after them do not move.
      text.replace(i, kReplacement.size(), kReplacement);
    } else if (is_low_surrogate(*unit)) {
      text.replace(i, kReplacement.size(), kReplacement);
    }
    // Five plus the loop's step moves past this six-character escape.
    i += 5;
  }
}

Result<BridgeMessage> parse_bridge_message(std::string text) {
  auto malformed = [] { return make_error(std::string(kMalformedMessage)); };
  replace_lone_surrogate_escapes(text);
  auto message = nlohmann::json::parse(text, nullptr, false);
  // Frees the text's memory at once, since a message may be large.
  std::string().swap(text);
  if (!message.is_object()) return malformed();
  auto command = message.find("cmd");
  if (command == message.end() || !command->is_string()) return malformed();

  // The command text is moved out of the parsed JSON rather than copied.
  BridgeMessage parsed{{}, std::move(command->get_ref<std::string&>()), nlohmann::json::object()};
  if (auto key = message.find("key"); key != message.end() && key->is_string()) {
    parsed.key = std::move(key->get_ref<std::string&>());
  }
  if (auto bytes = message.find("bytes"); bytes != message.end() && bytes->is_array()) {
    std::vector<std::uint8_t> raw;
    raw.reserve(bytes->size());
    for (const auto& byte : *bytes) {
      // A value such as 256, -1 or 1.5 rejects the whole message.
      if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) return malformed();
      raw.push_back(byte.get<std::uint8_t>());
    }
    parsed.args = std::move(raw);
  } else if (auto args = message.find("args"); args != message.end()) {
    parsed.args = std::move(*args);
  }
  return parsed;
}

}  // namespace lumivane::shell
