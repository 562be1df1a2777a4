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
// "cmd", or when its "bytes" hold anything but numbers from 0 to 255. A lone
// UTF-16 surrogate written as an escape in a JSON string (half of an emoji cut
// in two) is read as U+FFFD, as everywhere else text crosses the bridge.
// Takes the text over: a page's message may be very large.
Result<BridgeMessage> parse_bridge_message(std::string text);

// Rewrites, in place, each "\uXXXX" escape inside the JSON strings of `text`
// that is a surrogate without its other half as "\ufffd" (same length).
void replace_lone_surrogate_escapes(std::string& text);

}  // namespace lumivane::shell
