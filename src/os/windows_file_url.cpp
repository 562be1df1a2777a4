#include "os/windows_file_url.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "base/text.hpp"
#include "os/url_path_segment.hpp"
#include "os/utf16.hpp"

namespace lumivane::os {
namespace {

Error bad_path() {
  return make_error("bad path");
}

bool is_separator(char16_t c) {
  return c == u'\\' || c == u'/';
}
bool is_ascii_letter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Always yields at least one part: an empty text gives one empty part, and "a..b." gives "a", "",
// "b", "".
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The URL standard's IPv4 number parser: decimal, octal with a leading "0",
// hex with "0x". nullopt on failure; values beyond 32 bits are capped so that
// the range checks still fail.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // A lone "0" stays decimal, and "08" fails because 8 is not an octal digit; "0x" with nothing
  // after it yields 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    radix = 16;
    input.remove_prefix(2);
  } else if (input.size() >= 2 && input[0] == '0') {
    radix = 8;
    input.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Capping at 2^32 keeps the next multiplications from overflowing 64 bits, and any capped
    // value still fails every range check in parse_ipv4.
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // too large, whatever follows
  }
  return value;
}

bool ends_in_a_number(std::string_view host) {
  std::vector<std::string_view> parts = split(host, '.');
  // A single trailing dot is dropped before the last label is tested, so "example.1." counts as
  // ending in a number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  // Digits alone return true even for a value too large, such as "99999999999". parse_ipv4 then
  // rejects the host instead of keeping it as a name.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  std::vector<std::string_view> parts = split(host, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last_limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= last_limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty()) out.push_back('.');
    out += std::to_string((address >> shift) & 0xFF);
  }
  return out;
}

bool is_forbidden_domain_code_point(char16_t c) {
  if (c <= 0x1F || c == 0x7F) return true;
  switch (c) {
    case u' ':
    case u'#':
    case u'%':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'@':
    case u'[':
    case u'\\':
    case u']':
    case u'^':
    case u'|':
      return true;
    default:
      return false;
  }
}

// The server name as a URL host, or nullopt when it is none.
std::optional<std::string> url_host(std::u16string_view server) {
  if (server.empty()) return std::nullopt;
  std::string host;
  for (const char16_t c : server) {
    if (c >= 0x80 || is_forbidden_domain_code_point(c)) return std::nullopt;
    host.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
  }
  if (ends_in_a_number(host)) return parse_ipv4(host);
  return host;
}

// Takes the text up to the next separator off the front of `rest`.
std::u16string_view take_component(std::u16string_view& rest, bool verbatim) {
  std::size_t end = 0;
  while (end < rest.size() && !(verbatim ? rest[end] == u'\\' : is_separator(rest[end]))) ++end;
  const std::u16string_view component = rest.substr(0, end);
  rest.remove_prefix(end);
  return component;
}

}  // namespace

Result<std::string> windows_file_url_from_path(std::u16string_view path) {
  std::string url = "file://";
  std::u16string_view rest;
  bool verbatim = false;
  bool drive = false;

  if (path.starts_with(u"\\\\?\\")) {
    verbatim = true;
    rest = path.substr(4);
    if (starts_with_ignoring_ascii_case(rest, u"UNC\\")) {
      rest.remove_prefix(4);
    } else if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == u':' &&
               (rest.size() == 2 || rest[2] == u'\\')) {
      drive = true;
    } else {
      return bad_path();
    }
  } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    rest = path.substr(2);
  } else if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == u':' &&
             is_separator(path[2])) {
    drive = true;
    rest = path;
  } else {
    return bad_path();  // relative, rooted without a drive, or drive-relative
  }

  if (drive) {
    url += '/';
    url += static_cast<char>(rest[0]);
    url += ':';
    rest.remove_prefix(2);
  } else {
    const std::u16string_view server = take_component(rest, verbatim);
    // Skips the separator between server and share. A path like \\server with no share leaves
    // share empty, and it fails below.
    if (!rest.empty()) rest.remove_prefix(1);
    const std::u16string_view share = take_component(rest, verbatim);
    // Device forms that miss the verbatim prefix, such as //?/ or \\.\, arrive here with the
    // server "?" or ".".
    if (!verbatim && (server == u"?" || server == u".")) return bad_path();  // device path
    if (share.empty()) return bad_path();
    const auto host = url_host(server);
    const auto share_text = utf8_from_utf16_strict(share);
    if (!host || !share_text) return bad_path();
    url += *host;
    url += '/';
    url += percent_encode_path_segment(*share_text);
  }

  // rest is now empty or starts with a separator. Each turn drops one separator and takes one
  // component, so doubled separators give empty components, which are skipped.
  bool any_component = false;
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the separator
    const std::u16string_view component = take_component(rest, verbatim);
    // After \\?\, "." is kept as a literal name. Neither form gives ".." any special treatment.
    if (component.empty() || (!verbatim && component == u".")) continue;
    const auto text = utf8_from_utf16_strict(component);
    if (!text) return bad_path();
    url += '/';
    url += percent_encode_path_segment(*text);
    any_component = true;
  }
  if (drive && !any_component) url += '/';
  return url;
}

Result<std::string> windows_file_url_from_path(std::string_view utf8_path) {
  const auto path = utf16_from_utf8(utf8_path);
  if (!path) return bad_path();
  return windows_file_url_from_path(std::u16string_view(*path));
}

}  // namespace lumivane::os
