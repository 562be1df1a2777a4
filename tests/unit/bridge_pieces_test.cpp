#include "shell/bridge_pieces.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivane::shell {
namespace {

using Kind = BridgePieces::Kind;

struct Step {
  const char* message;
  Kind kind;
  std::vector<std::string> text;  // for a whole message
};

TEST(BridgePieces, JoinsALongMessageAndPassesShortOnes) {
  const std::vector<std::vector<Step>> cases = {
      {{R"({"cmd":"c"})", Kind::kWhole, {R"({"cmd":"c"})"}}},
      {{"F{\"cmd\":", Kind::kPiece, {}},
       {"M\"c\"", Kind::kPiece, {}},
       // A short message between two pieces passes on its own.
       {"{}", Kind::kWhole, {"{}"}},
       {"L}", Kind::kWhole, {"{\"cmd\":", "\"c\"", "}"}},
       // Done: a further last piece belongs to nothing.
       {"Lx", Kind::kMalformed, {}}},
      {{"F{", Kind::kPiece, {}}, {"L}", Kind::kWhole, {"{", "}"}}},
      // A first piece starts afresh.
      {{"Fold", Kind::kPiece, {}}, {"F{", Kind::kPiece, {}}, {"L}", Kind::kWhole, {"{", "}"}}},
      {{"Mx", Kind::kMalformed, {}}},
      {{"", Kind::kWhole, {""}}},
  };
  for (const auto& steps : cases) {
    BridgePieces pieces;
    for (const auto& step : steps) {
      SCOPED_TRACE(step.message);
      auto outcome = pieces.add(step.message);
      EXPECT_EQ(outcome.kind, step.kind);
      EXPECT_EQ(outcome.text, step.text);
    }
  }
}

TEST(BridgePieces, AResetForgetsTheMessageBegun) {
  BridgePieces pieces;
  EXPECT_EQ(pieces.add("F{").kind, Kind::kPiece);
  pieces.reset();
  EXPECT_EQ(pieces.add("L}").kind, Kind::kMalformed);
}

}  // namespace
}  // namespace lumivane::shell
