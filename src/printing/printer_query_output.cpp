#include "printing/printer_query_output.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/text.hpp"

namespace lumivane::printing {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // U+FEFF

// The characters with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The code point of the well-formed UTF-8 sequence `s` (one character).
char32_t code_point(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  if (s.size() == 1) return lead;
  char32_t c = lead & (0x7F >> s.size());
  for (std::size_t k = 1; k < s.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  }
  return c;
}

// `text` must be well-formed UTF-8.
std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = 1;
    while (length < text.size() && is_continuation(text[length])) ++length;
    if (!is_white_space(code_point(text.substr(0, length)))) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && is_continuation(text[start])) --start;
    if (!is_white_space(code_point(text.substr(start)))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace

Result<std::vector<os::PrinterDestination>> printers_from_query_output(
    std::span<const std::byte> stdout_bytes) {
  const std::string text = decode_utf8_lossy(
      std::string_view(reinterpret_cast<const char*>(stdout_bytes.data()), stdout_bytes.size()));
  const std::string_view trimmed = trim_white_space(text);
  std::vector<os::PrinterDestination> printers;
  if (trimmed.empty()) return printers;

  // The JSON reader skips a byte-order mark at the very start of its input, but
  // U+FEFF is not white space and makes the output invalid JSON: behind a
  // blank, the reader meets it as the stray character it is (and reports it
  // one column later).
  std::string with_mark;
  std::string_view input = trimmed;
  if (trimmed.starts_with(kByteOrderMark)) {
    with_mark = " ";
    with_mark += trimmed;
    input = with_mark;
  }
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(input);
  } catch (const nlohmann::json::exception& e) {
    return make_error(e.what());
  }
  // The reader also takes a NUL byte for the end of its input; inside a string
  // or a value it then fails, but after a whole value it stops there with
  // success, so a NUL that is still in the text stands after the value.
  if (input.find('\0') != std::string_view::npos) {
    return make_error(
        "parse error: unexpected NUL character after the JSON value; expected end of input");
  }
  const auto take = [&printers](const nlohmann::json& candidate) {
    if (auto info = printer_info_from_value(candidate)) printers.push_back(std::move(*info));
  };
  if (value.is_array()) {
    for (const nlohmann::json& element : value) take(element);
  } else {
    take(value);
  }
  return printers;
}

}  // namespace lumivane::printing
