#include "shell/bridge_message.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane::shell {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Case {
  const char* text;
  // Expected, when the message is well formed.
  std::optional<std::string> key;
  std::string command;
  CallArgs args;
};

const nlohmann::json kNoArgs = nlohmann::json::object();

TEST(BridgeMessage, ReadsKeyCommandAndArgumentsOrBytes) {
  const std::vector<Case> cases = {
      {R"({"id":1,"key":"k","cmd":"print_html","args":{"html":"<p>"}})", "k", "print_html",
       nlohmann::json{{"html", "<p>"}}},
      {R"({"key":"k","cmd":"list_printers","args":[1,"two"]})", "k", "list_printers",
       nlohmann::json::array({1, "two"})},
      {R"({"key":"k","cmd":"list_printers","args":null})", "k", "list_printers", nullptr},
      {R"({"key":"k","cmd":"plugin:app|name"})", "k", "plugin:app|name", kNoArgs},
      // A key that is not a text is no key.
      {R"({"key":42,"cmd":"c"})", "", "c", kNoArgs},
      {R"({"cmd":"c","args":{}})", "", "c", kNoArgs},
      // A byte body, in place of the arguments.
      {R"({"key":"k","cmd":"c","bytes":[0,7,255]})", "k", "c", Bytes{0, 7, 255}},
      {R"({"key":"k","cmd":"c","bytes":[]})", "k", "c", Bytes{}},
      {R"({"key":"k","cmd":"c","bytes":[1],"args":{"a":1}})", "k", "c", Bytes{1}},
      // "bytes" that are no list are no byte body.
      {R"({"key":"k","cmd":"c","bytes":"AAE=","args":{"a":1}})", "k", "c",
       nlohmann::json{{"a", 1}}},
      // A NUL is part of a text like any other character.
      {R"({"key":"k","cmd":"list_printers\u0000","args":{"printer":"a\u0000b"}})", "k",
       std::string("list_printers\0", 14), nlohmann::json{{"printer", std::string("a\0b", 3)}}},
      // A surrogate without its other half reads as U+FFFD; a pair as its
      // character; an escaped backslash before "u" is no escape.
      {R"({"key":"k","cmd":"c","args":{"html":"a\ud83d b \ude00\ud83d\ude00 \\ud83d"}})", "k", "c",
       nlohmann::json{{"html", "a\uFFFD b \uFFFD\U0001F600 \\ud83d"}}},
      {R"({"key":"k","cmd":"c","args":{"\udbff":"\uDBFF\uDBFF\uDFFF","x":"\ud800"}})", "k", "c",
       nlohmann::json{{"\uFFFD", "\uFFFD\U0010FFFF"}, {"x", "\uFFFD"}}},
      // Malformed messages.
      {R"({"key":"k","cmd":"c","bytes":[256]})", std::nullopt, "", kNoArgs},
      {R"({"key":"k","cmd":"c","bytes":[-1]})", std::nullopt, "", kNoArgs},
      {R"({"key":"k","cmd":"c","bytes":[1.5]})", std::nullopt, "", kNoArgs},
      {R"({"key":"k","cmd":"c","bytes":[1,"2"]})", std::nullopt, "", kNoArgs},
      {R"({"key":"k","cmd":7})", std::nullopt, "", kNoArgs},
      {R"({"key":"k","args":{}})", std::nullopt, "", kNoArgs},
      {R"(["k","c"])", std::nullopt, "", kNoArgs},
      {R"("c")", std::nullopt, "", kNoArgs},
      {R"({"key":"k","cmd":"c")", std::nullopt, "", kNoArgs},
      {"", std::nullopt, "", kNoArgs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto message = parse_bridge_message(c.text);
    if (!c.key) {
      ASSERT_FALSE(message);
      EXPECT_EQ(message.take_error().text, kMalformedMessage);
      continue;
    }
    ASSERT_TRUE(message) << message.error().text;
    EXPECT_EQ(message->key, *c.key);
    EXPECT_EQ(message->command, c.command);
    EXPECT_EQ(message->args, c.args);
  }
}

}  // namespace
}  // namespace lumivane::shell
