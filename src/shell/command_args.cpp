/*
 * Reads one named argument from a page call's JSON object. A bytes payload, a missing key or a
 * value of another JSON type becomes an error text that names the command and the key. The string
 * and boolean readers are one template, given the JSON type and wording they expect.
 */
#include "shell/command_args.hpp"

namespace lumivane::shell {
namespace {

// Every error text has the form "invalid args `key` for command `cmd`: " followed by the reason.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

// How the JSON reader names what it found instead of the expected type.
std::string describe_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      // A boolean is shown with its value, for example "boolean `true`".
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      // dump() keeps the JSON quotes and escapes, so the text a is described as string "a" with
      // its quotes.
      return "string " + value.dump();
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

template <class T>
Result<T> read_arg(const PageCall& call, std::string_view key, nlohmann::json::value_t type,
                   std::string_view expected) {
  const auto* json = std::get_if<nlohmann::json>(&call.args);
  if (json == nullptr) {
    return make_error(invalid_args(call.command, key,
                                   "command " + call.command + " expected a value for key " +
                                       std::string(key) +
                                       " but the IPC call used a bytes payload"));
  }
  // find() is called only on an object; any other JSON value, an array for instance, is reported
  // as a missing key.
  auto found = json->is_object() ? json->find(key) : json->end();
  if (!json->is_object() || found == json->end()) {
    return make_error(
        invalid_args(call.command, key,
                     "command " + call.command + " missing required key " + std::string(key)));
  }
  // The stored type must match exactly, so "true" sent as a string is rejected where a boolean is
  // read.
  if (found->type() != type) {
    return make_error(invalid_args(
        call.command, key,
        "invalid type: " + describe_value(*found) + ", expected " + std::string(expected)));
  }
  return found->get<T>();
}

}  // namespace

Result<std::string> read_string_arg(const PageCall& call, std::string_view key) {
  return read_arg<std::string>(call, key, nlohmann::json::value_t::string, "a string");
}

Result<bool> read_bool_arg(const PageCall& call, std::string_view key) {
  return read_arg<bool>(call, key, nlohmann::json::value_t::boolean, "a boolean");
}

}  // namespace lumivane::shell
