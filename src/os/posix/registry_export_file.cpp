/*
 * Parses the bytes of a Windows registry export into a RegistryExport. decode_file turns UTF-16LE
 * (with FF FE mark) or UTF-8 into UTF-16 text, split_lines cuts it into lines, and Parser walks
 * them in order after checking the header line. Key lines select, create or delete keys in
 * hive_.keys; value lines add, replace or delete typed values of the key selected last. Any
 * malformed line rejects the whole file. RegistryExport::find_key then looks a key up by its
 * backslash path.
 */
#include "os/posix/registry_export_file.hpp"

#include "base/text.hpp"
#include "os/registry.hpp"
#include "os/utf16.hpp"

namespace lumivane::os {
namespace {

// The first line, with trailing blanks trimmed, must be exactly this.
constexpr std::u16string_view kHeader = u"Windows Registry Editor Version 5.00";

bool is_blank(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string_view trim_left(std::u16string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::u16string_view trim_right(std::u16string_view text) {
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Compares only the first prefix.size() characters, ignoring ASCII case; a shorter text never
// matches.
bool starts_with_ci(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         registry_names_equal(text.substr(0, prefix.size()), prefix);
}

int hex_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// One to `max_digits` hexadecimal digits, nothing else.
std::optional<std::uint32_t> parse_hex(std::u16string_view text, std::size_t max_digits) {
  // max_digits bounds the result: 8 digits fit 32 bits, and with 2 digits "ff" gives 255 while
  // "100" fails.
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char16_t c : text) {
    const int digit = hex_digit(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// After FF FE each byte pair is one code unit, low byte first, so 41 00 gives u'A'; an odd byte
// count fails. Any other file is read as UTF-8 with an optional BOM, and whatever utf16_from_utf8
// returns is passed on.
std::optional<std::u16string> decode_file(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::u16string text;
    text.reserve(bytes.size() / 2 - 1);
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return text;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return utf16_from_utf8(text);
}

// Splits at LF and drops one CR before it, so "a\r\nb\n" gives "a" and "b"; empty lines in the
// middle are kept.
std::vector<std::u16string_view> split_lines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find(u'\n');
    std::u16string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::u16string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Empty components are dropped, so "A\\\\B\\" and "A\\B" give the same path.
std::vector<std::u16string> split_path(std::u16string_view path) {
  std::vector<std::u16string> components;
  while (!path.empty()) {
    const std::size_t end = path.find(u'\\');
    const std::u16string_view component = path.substr(0, end);
    if (!component.empty()) components.emplace_back(component);
    if (end == std::u16string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return components;
}

// True when `prefix` names `path` itself or one of its ancestors.
bool path_starts_with(const std::vector<std::u16string>& path,
                      const std::vector<std::u16string>& prefix) {
  if (prefix.size() > path.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (!registry_names_equal(path[i], prefix[i])) return false;
  }
  return true;
}

// A quoted text starting at text[0] == '"'. On success `text` is left just
// after the closing quote.
std::optional<std::u16string> parse_quoted(std::u16string_view& text) {
  std::u16string out;
  std::size_t i = 1;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'"') {
      text.remove_prefix(i + 1);
      return out;
    }
    if (c == u'\\') {
      if (i + 1 >= text.size() || (text[i + 1] != u'\\' && text[i + 1] != u'"')) {
        return std::nullopt;
      }
      out.push_back(text[i + 1]);
      i += 2;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return std::nullopt;  // no closing quote
}

// "01,02,ff": one or two hex digits per byte, blanks around them allowed, one
// trailing comma tolerated; an empty list is zero bytes.
std::optional<std::vector<std::uint8_t>> parse_byte_list(std::u16string_view list) {
  // " 01, ff ," gives 01 ff; "1,,2" fails on the empty item, "100" on its three digits.
  std::vector<std::uint8_t> bytes;
  list = trim_right(trim_left(list));
  if (list.empty()) return bytes;
  while (true) {
    const std::size_t comma = list.find(u',');
    const std::u16string_view item = trim_right(trim_left(list.substr(0, comma)));
    const auto value = parse_hex(item, 2);
    if (!value) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*value));
    if (comma == std::u16string_view::npos) return bytes;
    list.remove_prefix(comma + 1);
    if (trim_left(list).empty()) return bytes;  // trailing comma
  }
}

// Registry string data: UTF-16LE plus a two-byte terminator, so "A" gives 41 00 00 00.
std::vector<std::uint8_t> utf16le_with_nul(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (const char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// next_ is shared with with_continuations, which takes continuation lines out of the main loop;
// current_ indexes the key that receives values and is empty after a deletion line.
class Parser {
 public:
  explicit Parser(std::vector<std::u16string_view> lines) : lines_(std::move(lines)) {}

  std::optional<RegistryExport> run() {
    if (lines_.empty() || trim_right(lines_[0]) != kHeader) return std::nullopt;
    for (next_ = 1; next_ < lines_.size();) {
      // next_ moves past the line before it is handled, so a continued byte list reads from the
      // following line.
      const std::u16string_view line = trim_right(trim_left(lines_[next_++]));
      if (line.empty() || line.front() == u';') continue;
      // A line starting with ';' is a comment; any other non-blank line not starting with '[' must
      // be a value line.
      const bool ok = line.front() == u'[' ? key_line(line) : value_line(line);
      if (!ok) return std::nullopt;
    }
    return std::move(hive_);
  }

 private:
  bool key_line(std::u16string_view line) {
    const std::size_t close = line.rfind(u']');
    // The closing bracket must be the last character, e.g. "[-A\\B]", where a leading '-' asks for
    // deletion.
    if (close != line.size() - 1) return false;
    std::u16string_view inner = line.substr(1, close - 1);
    const bool remove = !inner.empty() && inner.front() == u'-';
    if (remove) inner.remove_prefix(1);
    std::vector<std::u16string> path = split_path(inner);
    // "[]" or "[\\]" name no key and reject the file.
    if (path.empty()) return false;

    seen_key_ = true;
    current_.reset();
    if (remove) {
      // Deletes the key and every descendant read so far; later lines may create them again.
      std::erase_if(hive_.keys,
                    [&](const RegistryExportKey& key) { return path_starts_with(key.path, path); });
      return true;
    }
    for (std::size_t i = 0; i < hive_.keys.size(); ++i) {
      // A section for a path already seen, in any ASCII case, merges into that key.
      if (hive_.keys[i].path.size() == path.size() && path_starts_with(hive_.keys[i].path, path)) {
        current_ = i;
        return true;
      }
    }
    hive_.keys.push_back(RegistryExportKey{std::move(path), {}});
    current_ = hive_.keys.size() - 1;
    return true;
  }

  bool value_line(std::u16string_view line) {
    // A value before any key line rejects the file; after a deletion line it is read but dropped
    // by store.
    if (!seen_key_) return false;  // a value must follow a key line
    std::u16string name;
    // "@" is the default value, whose name stays empty.
    if (line.front() == u'@') {
      line.remove_prefix(1);
    } else if (line.front() == u'"') {
      auto quoted = parse_quoted(line);
      if (!quoted) return false;
      name = std::move(*quoted);
    } else {
      return false;
    }
    line = trim_left(line);
    if (line.empty() || line.front() != u'=') return false;
    line = trim_left(line.substr(1));

    // "name=-" removes the value from the current key.
    if (line == u"-") {
      if (auto* values = current_values()) {
        std::erase_if(*values,
                      [&](const RegistryValue& v) { return registry_names_equal(v.name, name); });
      }
      return true;
    }
    RegistryValue value{std::move(name), 0, {}};
    if (line.starts_with(u'"')) {
      auto text = parse_quoted(line);
      if (!text || !trim_left(line).empty()) return false;
      value.type = kRegSz;
      value.data = utf16le_with_nul(*text);
    } else if (starts_with_ci(line, u"dword:")) {
      // Up to 8 digits straight after the colon, stored low byte first: "dword:0000012c" gives 2c
      // 01 00 00; a blank after the colon fails.
      const auto number = parse_hex(line.substr(6), 8);
      if (!number) return false;
      value.type = kRegDword;
      for (int shift = 0; shift < 32; shift += 8) {
        value.data.push_back(static_cast<std::uint8_t>((*number >> shift) & 0xFF));
      }
    } else if (starts_with_ci(line, u"hex")) {
      line.remove_prefix(3);
      value.type = kRegBinary;
      // "hex:" keeps kRegBinary; "hex(7):" sets type 7 from the hexadecimal number in the
      // parentheses.
      if (line.starts_with(u'(')) {
        const std::size_t close = line.find(u')');
        if (close == std::u16string_view::npos) return false;
        const auto type = parse_hex(line.substr(1, close - 1), 8);
        if (!type) return false;
        value.type = *type;
        line.remove_prefix(close + 1);
      }
      if (!line.starts_with(u':')) return false;
      auto bytes = parse_byte_list(with_continuations(line.substr(1)));
      if (!bytes) return false;
      value.data = std::move(*bytes);
    } else {
      return false;
    }
    store(std::move(value));
    return true;
  }

  // The byte list with every line that a trailing "\" continues appended.
  std::u16string with_continuations(std::u16string_view first) {
    // A trailing "\" joins the next line, trimmed, so "01,02,\\" then "  03" gives "01,02,03"; at
    // end of file the list simply stops.
    std::u16string list(trim_right(first));
    while (!list.empty() && list.back() == u'\\') {
      list.pop_back();
      if (next_ >= lines_.size()) break;
      list += trim_right(trim_left(lines_[next_++]));
    }
    return list;
  }

  // Values of the current key; null after a key deletion line, whose values
  // an import ignores.
  std::vector<RegistryValue>* current_values() {
    return current_ ? &hive_.keys[*current_].values : nullptr;
  }

  // A same-named value, in any ASCII case, is replaced in place; otherwise the value is appended.
  void store(RegistryValue value) {
    auto* values = current_values();
    if (values == nullptr) return;
    for (auto& existing : *values) {
      if (registry_names_equal(existing.name, value.name)) {
        existing.type = value.type;
        existing.data = std::move(value.data);
        return;
      }
    }
    values->push_back(std::move(value));
  }

  std::vector<std::u16string_view> lines_;
  std::size_t next_ = 0;
  RegistryExport hive_;
  std::optional<std::size_t> current_;
  bool seen_key_ = false;
};

}  // namespace

// Compares names ignoring ASCII case only.
bool registry_names_equal(std::u16string_view a, std::u16string_view b) {
  return equals_ignoring_ascii_case(a, b);
}

// Returns the values of the key with exactly this path; a key that only has descendants, such as
// "A" when only "A\\B" was read, gives an empty list; otherwise, or for an empty path, nothing.
std::optional<std::vector<RegistryValue>> RegistryExport::find_key(std::u16string_view path) const {
  const std::vector<std::u16string> wanted = split_path(path);
  if (wanted.empty()) return std::nullopt;
  bool implied = false;
  for (const auto& key : keys) {
    if (!path_starts_with(key.path, wanted)) continue;
    if (key.path.size() == wanted.size()) return key.values;
    implied = true;
  }
  if (implied) return std::vector<RegistryValue>{};
  return std::nullopt;
}

// Gives nothing for undecodable bytes, a wrong header or any malformed line.
std::optional<RegistryExport> parse_registry_export(std::span<const std::uint8_t> file) {
  const auto text = decode_file(file);
  if (!text) return std::nullopt;
  return Parser(split_lines(*text)).run();
}

}  // namespace lumivane::os
