/*
 * Turns a request address under the built-in origin into a path, tries a fixed list of keys in the
 * embedded-file table, and types the bytes of the first file found. The path is cut at "?" or "#",
 * stripped of the origin and of one trailing slash, then percent-decoded and made valid UTF-8.
 * Typing tries HTML opening tags, then fixed byte signatures, then the file name's extension, and
 * falls back to a generic binary type.
 */
#include "shell/embedded_protocol.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "base/text.hpp"
#include "shell/builtin_origin.hpp"

namespace lumivane::shell {
namespace {

constexpr std::string_view kStartPageKey = "/index.html";
constexpr std::string_view kDefaultContentType = "application/octet-stream";

// Returns the value 0 to 15 of one hex digit in either case, or -1 for any other character.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes the byte XX; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digit positions must lie inside the text: "a%2Fb" becomes "a/b", while a "%4" at the
    // end or a "%zz" is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For "%2F" this is 2 * 16 + 15 = 47, the byte "/"; a decoded byte may be any value,
        // including "/" or NUL.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The five HTML whitespace bytes: tab, line feed, form feed, carriage return and space.
bool is_html_whitespace(std::uint8_t b) {
  return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

// An HTML document's usual opening tags, each followed by a space or ">".
constexpr std::array<std::string_view, 17> kHtmlOpenings = {"<!DOCTYPE HTML",
                                                            "<HTML",
                                                            "<HEAD",
                                                            "<SCRIPT",
                                                            "<IFRAME",
                                                            "<H1",
                                                            "<DIV",
                                                            "<FONT",
                                                            "<TABLE",
                                                            "<A",
                                                            "<STYLE",
                                                            "<TITLE",
                                                            "<B",
                                                            "<BODY",
                                                            "<BR",
                                                            "<P",
                                                            "<!--"};

bool looks_like_html(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_html_whitespace(static_cast<std::uint8_t>(text[start]))) {
    ++start;
  }
  text.remove_prefix(start);
  for (std::string_view opening : kHtmlOpenings) {
    // The size check ensures a character follows the tag, and it must be a space or ">": "<html>"
    // matches, while "<htmlx" and a text that is only "<html" do not; "<BR>" fails on "<B" and
    // then matches "<BR".
    if (text.size() > opening.size() && starts_with_ignoring_ascii_case(text, opening) &&
        (text[opening.size()] == ' ' || text[opening.size()] == '>')) {
      return true;
    }
  }
  return false;
}

// A byte string expected at a given offset; an empty one places no condition.
struct Signature {
  std::size_t offset;
  std::string_view bytes;
};

struct SignatureType {
  std::array<Signature, 2> parts;  // every non-empty part must match
  std::string_view content_type;
};

using namespace std::string_view_literals;

// Checked in order after the HTML test; the first type whose every part matches wins, and WebP,
// for example, needs "RIFF" at offset 0 and "WEBPVP" at offset 8. The wasm bytes are split into
// two literals so that "a" is not read as part of the hex escape.
const std::array<SignatureType, 15> kSignatures = {{
    {{{{0, "\xFF\xD8\xFF"sv}, {}}}, "image/jpeg"},
    {{{{0, "\x89PNG\r\n\x1A\n"sv}, {}}}, "image/png"},
    {{{{0, "GIF87a"sv}, {}}}, "image/gif"},
    {{{{0, "GIF89a"sv}, {}}}, "image/gif"},
    {{{{0, "RIFF"sv}, {8, "WEBPVP"sv}}}, "image/webp"},
    {{{{0, "\x00\x00\x01\x00"sv}, {}}}, "image/x-icon"},
    {{{{0, "\x00\x00\x02\x00"sv}, {}}}, "image/x-icon"},
    {{{{0, "BM"sv}, {}}}, "image/bmp"},
    {{{{4, "ftypavif"sv}, {}}}, "image/avif"},
    {{{{0, "%PDF-"sv}, {}}}, "application/pdf"},
    {{{{0, "wOFF"sv}, {}}}, "font/woff"},
    {{{{0, "wOF2"sv}, {}}}, "font/woff2"},
    {{{{0, "OTTO"sv}, {}}}, "font/otf"},
    {{{{0, "\x00\x01\x00\x00"sv}, {}}}, "font/ttf"},
    {{{{0,
        "\x00"
        "asm"sv},
       {}}},
     "application/wasm"},
}};

// The HTML test runs first, so content starting with an opening tag is typed text/html whatever
// follows; nullopt means nothing matched.
std::optional<std::string_view> sniff(std::span<const std::uint8_t> content) {
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  if (looks_like_html(text)) return "text/html";
  for (const SignatureType& type : kSignatures) {
    const bool matches = std::all_of(type.parts.begin(), type.parts.end(), [&](const Signature& s) {
      // The size check comes first so substr never reads past the end; content shorter than offset
      // plus signature length cannot match.
      return s.bytes.empty() || (text.size() >= s.offset + s.bytes.size() &&
                                 text.substr(s.offset, s.bytes.size()) == s.bytes);
    });
    if (matches) return type.content_type;
  }
  return std::nullopt;
}

// Extensions are compared ignoring ASCII case, so "LOGO.PNG" is typed image/png.
constexpr std::pair<std::string_view, std::string_view> kExtensionTypes[] = {
    {"html", "text/html"},       {"htm", "text/html"},
    {"js", "text/javascript"},   {"mjs", "text/javascript"},
    {"css", "text/css"},         {"json", "application/json"},
    {"map", "application/json"}, {"webmanifest", "application/manifest+json"},
    {"xml", "application/xml"},  {"svg", "image/svg+xml"},
    {"png", "image/png"},        {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},      {"gif", "image/gif"},
    {"webp", "image/webp"},      {"avif", "image/avif"},
    {"ico", "image/x-icon"},     {"bmp", "image/bmp"},
    {"txt", "text/plain"},       {"woff", "font/woff"},
    {"woff2", "font/woff2"},     {"ttf", "font/ttf"},
    {"otf", "font/otf"},         {"wasm", "application/wasm"},
    {"pdf", "application/pdf"},
};

// Only the last dot of the last path segment counts: "dir.v1/file" has no extension, and
// "x.tar.gz" gives "gz", which falls to the default type, as does a name ending in ".".
std::string_view type_by_extension(std::string_view path) {
  const std::size_t name_start = path.find_last_of('/');
  const std::string_view name =
      name_start == std::string_view::npos ? path : path.substr(name_start + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return kDefaultContentType;
  const std::string_view extension = name.substr(dot + 1);
  for (const auto& [known, type] : kExtensionTypes) {
    if (equals_ignoring_ascii_case(extension, known)) return type;
  }
  return kDefaultContentType;
}

}  // namespace

std::string embedded_request_path(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));

  std::string_view path;
  // The origin is compared ignoring ASCII case; an address not under the origin leaves the path
  // empty and so resolves to "index.html".
  if (starts_with_ignoring_ascii_case(address, kBuiltinOrigin)) {
    const std::string_view rest = address.substr(kBuiltinOrigin.size());
    if (rest.empty() || rest.front() == '/') path = rest;  // "lumivane://localhostx" is elsewhere
  }

  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = decode_utf8_lossy(percent_decode(path));

  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string embedded_content_type(std::string_view path, std::span<const std::uint8_t> content) {
  // A ".svg" path skips sniffing, so an SVG file that begins with "<!-- " is still typed
  // image/svg+xml by its extension.
  if (!ends_with_ignoring_ascii_case(path, ".svg")) {
    if (const std::optional<std::string_view> sniffed = sniff(content)) {
      return std::string(*sniffed);
    }
  }
  return std::string(type_by_extension(path));
}

EmbeddedResponse serve_embedded_request(const config::EmbeddedFileTable& table,
                                        std::string_view address) {
  const std::string path = embedded_request_path(address);
  // Table keys begin with "/": the path "docs" is tried as "/docs", "/docs.html",
  // "/docs/index.html" and finally "/index.html".
  const std::string key = "/" + path;
  const std::array<std::string, 4> candidates = {key, key + ".html", key + "/index.html",
                                                 std::string(kStartPageKey)};
  for (const std::string& candidate : candidates) {
    std::optional<std::vector<std::uint8_t>> content =
        config::lookup_embedded_file(table, candidate);
    // A candidate absent from the table is skipped; the first present one answers.
    if (!content) continue;

    EmbeddedResponse response;
    response.status = 200;
    // HTML files are passed through decode_utf8_lossy, so invalid UTF-8 in them reaches the view
    // replaced by U+FFFD; other files keep their exact bytes.
    if (candidate.ends_with(".html")) {
      const std::string text = decode_utf8_lossy(
          std::string_view(reinterpret_cast<const char*>(content->data()), content->size()));
      response.body.assign(text.begin(), text.end());
    } else {
      response.body = std::move(*content);
    }
    // The key that answered decides, so a missing "x.svg" served by the start
    // page is still typed as HTML.
    response.content_type = embedded_content_type(candidate, response.body);
    return response;
  }
  // Reached only when even "/index.html" is absent from the table.
  return EmbeddedResponse{404, "text/plain", {}};
}

}  // namespace lumivane::shell
