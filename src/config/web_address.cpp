#include "config/web_address.hpp"

#include <boost/url/grammar/parse.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/uri_rule.hpp>
#include <boost/url/url.hpp>

#include <cstddef>
#include <exception>
#include <optional>

#include "base/text.hpp"

namespace lumivane::config {
namespace {

namespace urls = boost::urls;

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Schemes whose addresses always have a host and whose default port is known.
bool is_web_scheme(std::string_view scheme) {
  return !default_port(scheme).empty();
}

// Bytes that RFC 3986 allows nowhere, though browsers leave them in paths,
// queries and fragments.
bool outside_uri_syntax(unsigned char c) {
  if (c <= 0x20 || c >= 0x7f) return true;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case '[':
    case ']':
      return true;
    default:
      return false;
  }
}

void append_escaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xf];
}

bool is_stray_percent(std::string_view text, std::size_t i) {
  return text[i] == '%' && !(i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2]));
}

// A "%" that does not begin a percent-encoding stands for itself.
std::string escape_stray_percents(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_stray_percent(text, i)) {
      append_escaped(out, '%');
    } else {
      out += text[i];
    }
  }
  return out;
}

// Percent-encodes, from `from` on, what RFC 3986 does not allow there.
std::string escape_from(std::string_view text, std::size_t from) {
  std::string out(text.substr(0, from));
  bool seen_hash = out.find('#') != std::string::npos;
  for (std::size_t i = from; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    bool escape = outside_uri_syntax(c);
    if (c == '#') {
      escape = seen_hash;
      seen_hash = true;
    }
    if (escape) {
      append_escaped(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<urls::url> parse_uri_leniently(std::string_view original) {
  if (auto strict = urls::parse_uri(original)) return urls::url(*strict);
  const std::string text = escape_stray_percents(original);
  if (auto strict = urls::parse_uri(text)) return urls::url(*strict);
  // How far the text reads as a URI: everything before that point stays as written.
  const char* it = text.data();
  if (!urls::grammar::parse(it, text.data() + text.size(), urls::uri_rule)) return std::nullopt;
  const auto readable = static_cast<std::size_t>(it - text.data());
  const std::string escaped = escape_from(text, readable);
  auto parsed = urls::parse_uri(escaped);
  if (!parsed) return std::nullopt;
  // The escaping must not have reached into the authority: a "\" or "[" there
  // means something else to a browser than to RFC 3986.
  std::size_t authority_end = parsed->scheme().size() + 1;
  if (parsed->has_authority()) {
    const auto authority = parsed->encoded_authority();
    authority_end = static_cast<std::size_t>(authority.data() + authority.size() - parsed->data());
  }
  if (authority_end > readable) return std::nullopt;
  return urls::url(*parsed);
}

// Characters no domain may hold once percent-decoded.
bool forbidden_in_host(unsigned char c) {
  if (c <= 0x20 || c == 0x7f) return true;
  switch (c) {
    case '#':
    case '%':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

Result<void> read_host(const urls::url& url, WebAddress& address) {
  if (!url.has_authority()) return success();
  switch (url.host_type()) {
    case urls::host_type::name: {
      const std::string decoded = url.host();
      for (char c : decoded) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
          address.host_is_international = true;
        } else if (forbidden_in_host(b)) {
          return make_error("the host holds a character that no host may hold");
        }
      }
      address.host = to_ascii_lower(decoded);
      break;
    }
    case urls::host_type::none:
      break;
    default:  // IP addresses
      address.host = to_ascii_lower(url.encoded_host());
      break;
  }
  return success();
}

Result<void> read_port(const urls::url& url, WebAddress& address) {
  if (!url.has_port()) return success();
  std::string_view digits = url.port();
  if (digits.empty()) return success();
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (digits.size() > 5 || (digits.size() == 5 && digits > "65535")) {
    return make_error("the port is out of range");
  }
  if (digits != default_port(address.scheme)) address.port = std::string(digits);
  return success();
}

// The address as a browser would write it out: scheme and host in lower case,
// percent-encodings normalised, default port dropped, and for web schemes dot
// segments removed and an empty path written "/". The paths of other schemes
// stay as written (Boost.URL 1.81 removes dot segments of paths without an
// authority inconsistently).
urls::url normalised(const urls::url& parsed, const WebAddress& address) {
  urls::url url = parsed;
  url.normalize_scheme();
  url.normalize_authority();
  url.normalize_query();
  url.normalize_fragment();
  if (url.has_port()) {
    if (address.port.empty()) {
      url.remove_port();
    } else {
      url.set_port(address.port);
    }
  }
  if (is_web_scheme(address.scheme)) {
    url.normalize_path();
    // (set_path_absolute, as Boost.URL 1.81 writes "/./" for set_encoded_path("/").)
    if (url.encoded_path().empty()) url.set_path_absolute(true);
  }
  return url;
}

Result<WebAddress> parse_once(std::string_view text) {
  auto parsed = parse_uri_leniently(text);
  if (!parsed) return make_error("not a valid address");
  // Boost.URL 1.81 reads "h:80x/" as host "h", port "80" and path "x/"; after an
  // authority a path must begin with "/".
  const auto path = parsed->encoded_path();
  if (parsed->has_authority() && !path.empty() && path.front() != '/') {
    return make_error("not a valid address");
  }
  WebAddress address;
  address.scheme = to_ascii_lower(parsed->scheme());
  if (auto host = read_host(*parsed, address); !host) return host.take_error();
  if (is_web_scheme(address.scheme) && address.host.empty()) {
    return make_error("a " + address.scheme + " address without a host");
  }
  if (auto port = read_port(*parsed, address); !port) return port.take_error();
  const urls::url url = normalised(*parsed, address);
  address.username = std::string(url.encoded_user());
  address.password = std::string(url.encoded_password());
  address.pathname = std::string(url.encoded_path());
  address.search = std::string(url.encoded_query());
  address.hash = std::string(url.encoded_fragment());
  address.href = std::string(url.buffer());
  return address;
}

// An address whose normalised form does not read back the same is not taken:
// Boost.URL 1.81 reads some hosts differently once normalised ("6.6.0%2E2s"
// becomes "6.6.0.2s", which it reads as the IPv4 address 6.6.0.2 and a path).
Result<WebAddress> parse(std::string_view text) {
  auto first = parse_once(text);
  if (!first) return first;
  auto second = parse_once(first->href);
  if (!second || second->href != first->href || second->scheme != first->scheme ||
      second->host != first->host || second->port != first->port) {
    return make_error("not a valid address");
  }
  return first;
}

}  // namespace

std::string_view default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return {};
}

Result<WebAddress> parse_web_address(std::string_view text) {
  // Boost.URL reports misuse by exceptions; none leaves this function.
  try {
    return parse(text);
  } catch (const std::exception& error) {
    return make_error(std::string("not a valid address: ") + error.what());
  }
}

}  // namespace lumivane::config
