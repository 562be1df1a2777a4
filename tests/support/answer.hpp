#pragma once
// The answer a page's call would receive, as flow tests compare it: resolved
// with a JSON text, or rejected with a text.

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <utility>

namespace lumivane::testing {

struct Answer {
  bool ok = false;
  std::string body;

  bool operator==(const Answer&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  return out << (answer.ok ? "resolved " : "rejected ") << answer.body;
}

// Resolved with `json_text` as the reply's body, exactly ("null", "[...]").
inline Answer resolved(std::string json_text) {
  return {true, std::move(json_text)};
}
// Resolved with `value` written as JSON.
inline Answer resolved_with(const nlohmann::json& value) {
  return {true, value.dump()};
}
inline Answer rejected(std::string text) {
  return {false, std::move(text)};
}

}  // namespace lumivane::testing
