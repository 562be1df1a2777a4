#pragma once
// One command call from a page, as the command bridge hands it on.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/access_rules.hpp"
#include "shell/reply.hpp"
#include "shell/window.hpp"

namespace lumivane::shell {

// A call's arguments: a JSON value, or a raw byte body.
using CallArgs = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct PageCall {
  std::string command;
  CallArgs args;
  Window window;
  Reply reply;
  // The access rules' contexts that admitted the call; none for application
  // commands from built-in pages.
  std::optional<std::vector<config::CommandContext>> access;
};

}  // namespace lumivane::shell
