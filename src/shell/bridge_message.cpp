#include "shell/bridge_message.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace lumivane::shell {

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  auto malformed = [] { return make_error(std::string(kMalformedMessage)); };
  auto message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return malformed();
  auto command = message.find("cmd");
  if (command == message.end() || !command->is_string()) return malformed();

  BridgeMessage parsed{{}, command->get<std::string>(), nlohmann::json::object()};
  if (auto key = message.find("key"); key != message.end() && key->is_string()) {
    parsed.key = key->get<std::string>();
  }
  if (auto bytes = message.find("bytes"); bytes != message.end() && bytes->is_array()) {
    std::vector<std::uint8_t> raw;
    raw.reserve(bytes->size());
    for (const auto& byte : *bytes) {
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
