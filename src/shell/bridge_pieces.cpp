/*
 * Reassembles a page's pieced messages: "F" and "M" pieces gather in pending_ until an "L" piece
 * returns them all as one whole message, while any other text passes through as a whole message of
 * one piece.
 */
#include "shell/bridge_pieces.hpp"

#include <utility>

namespace lumivane::shell {

BridgePieces::Outcome BridgePieces::add(std::string_view message) {
  // An empty message has no mark and falls to the default case, coming back whole as one empty
  // text.
  const char mark = message.empty() ? '\0' : message.front();
  switch (mark) {
    case 'F':
      // A new first piece drops any message left unfinished before it.
      reset();
      begun_ = true;
      pending_.emplace_back(message.substr(1));
      return {Kind::kPiece, {}};
    case 'M':
      if (!begun_) return {Kind::kMalformed, {}};
      pending_.emplace_back(message.substr(1));
      return {Kind::kPiece, {}};
    case 'L': {
      if (!begun_) return {Kind::kMalformed, {}};
      pending_.emplace_back(message.substr(1));
      auto whole = std::exchange(pending_, {});
      begun_ = false;
      return {Kind::kWhole, std::move(whole)};
    }
    default: {
      std::vector<std::string> whole;
      whole.emplace_back(message);
      return {Kind::kWhole, std::move(whole)};
    }
  }
}

}  // namespace lumivane::shell
