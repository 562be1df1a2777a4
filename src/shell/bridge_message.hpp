#pragma once
// A message from a page's bridge script: its JSON text names the invoke key,
// the command and either the arguments (any JSON value) or a raw byte body,
//   {"key": "...", "cmd": "...", "args": {...}}
//   {"key": "...", "cmd": "...", "bytes": [0-255, ...]}
// A message without arguments carries an empty object.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/page_call.hpp"

namespace lumivane::shell {

inline constexpr std::string_view kMalformedMessage = "malformed command message";

struct BridgeMessage {
  // Empty when the message carries no key, or one that is not a text: such a
  // call is refused by the key check, never read.
  std::string key;
  std::string command;
  CallArgs args;
};

// Fails with kMalformedMessage when the text is no JSON object with a text
// "cmd", or when its "bytes" hold anything but numbers from 0 to 255.
Result<BridgeMessage> parse_bridge_message(std::string_view text);

}  // namespace lumivane::shell
