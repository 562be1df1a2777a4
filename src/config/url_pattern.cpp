/*
 * Compiles a URL pattern string into eight component patterns and matches web addresses against
 * it. compile splits off the protocol at "://", then takes the fragment, query and path from the
 * end. It reads the host and optional port from what remains, then widens missing parts to "*".
 * The user name and password keep their default of "*". Matching parses the address first and
 * requires every component to match.
 */
#include "config/url_pattern.hpp"

#include <utility>

#include "base/text.hpp"

namespace lumivane::config {
namespace {

// Characters with a meaning of their own in URL Pattern syntax.
bool is_pattern_syntax(char c) {
  switch (c) {
    case '*':
    case ':':
    case '(':
    case ')':
    case '{':
    case '}':
    case '?':
    case '+':
    case '\\':
      return true;
    default:
      return false;
  }
}

// Text with no pattern syntax character can be stored as an exact or prefix match.
bool is_literal(std::string_view text) {
  for (char c : text) {
    if (is_pattern_syntax(c)) return false;
  }
  return true;
}

Error bad_pattern(std::string_view pattern, std::string_view why) {
  return make_error("URL pattern \"" + std::string(pattern) + "\": " + std::string(why));
}

// Literal text, "*", or literal text followed by "*" (pathname, search, hash).
Result<ComponentPattern> trailing_wildcard(std::string_view pattern, std::string_view text,
                                           std::string_view component) {
  if (text == "*") return ComponentPattern::any();
  if (!text.empty() && text.back() == '*' && is_literal(text.substr(0, text.size() - 1))) {
    return ComponentPattern::prefix(std::string(text.substr(0, text.size() - 1)));
  }
  if (!is_literal(text)) return bad_pattern(pattern, "unsupported " + std::string(component));
  return ComponentPattern::exact(std::string(text));
}

// The first character must be a letter. The rest may be letters, digits, "+", "-" or ".".
bool is_scheme_text(std::string_view text) {
  if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')))
    return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// IPv6 brackets and percent signs are rejected here, so only plain names and dotted numbers
// compile.
bool is_hostname_text(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string ComponentPattern::to_string() const {
  switch (kind_) {
    case Kind::kAny:
      return "*";
    case Kind::kExact:
      return text_;
    case Kind::kPrefix:
      return text_ + "*";
  }
  // Reached only for a kind_ value outside the three enumerators.
  return text_;
}

bool ComponentPattern::matches(std::string_view value) const {
  switch (kind_) {
    case Kind::kAny:
      return true;
    case Kind::kExact:
      return value == text_;
    case Kind::kPrefix:
      // substr clips to the value's length, so a value shorter than the prefix compares unequal
      // instead of throwing.
      return value.substr(0, text_.size()) == text_;
  }
  return false;
}

Result<UrlPattern> UrlPattern::compile(std::string_view text) {
  UrlPattern pattern;
  std::string_view rest = text;

  // The first "://" ends the protocol. Text without it, such as "localhost:8080", fails.
  const auto separator = rest.find("://");
  if (separator == std::string_view::npos) return bad_pattern(text, "no protocol and host");
  const auto protocol = rest.substr(0, separator);
  if (protocol == "*") {
    pattern.protocol_ = ComponentPattern::any();
  } else if (is_scheme_text(protocol)) {
    // The protocol is lowercased so it compares equal to the address's scheme, which the parser
    // also lowercases.
    pattern.protocol_ = ComponentPattern::exact(to_ascii_lower(protocol));
  } else {
    return bad_pattern(text, "unsupported protocol");
  }
  rest.remove_prefix(separator + 3);

  // The fragment, then the query, then the path, split off from the end.
  std::string_view hash;
  // The fragment is split off first, so a "?" or "/" inside it is not mistaken for a query or path
  // boundary. The same holds for the query before the path.
  if (const auto at = rest.find('#'); at != std::string_view::npos) {
    hash = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  std::string_view search;
  if (const auto at = rest.find('?'); at != std::string_view::npos) {
    search = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  std::string_view pathname;
  if (const auto at = rest.find('/'); at != std::string_view::npos) {
    pathname = rest.substr(at);
    rest = rest.substr(0, at);
  }

  std::string_view hostname = rest;
  std::string_view port;
  bool has_port = false;
  // The first ":" after the host starts the port, so "h:8080" gives host "h" and port "8080".
  if (const auto at = rest.find(':'); at != std::string_view::npos) {
    hostname = rest.substr(0, at);
    port = rest.substr(at + 1);
    has_port = true;
  }
  if (hostname.find('@') != std::string_view::npos) {
    return bad_pattern(text, "user names and passwords are not supported");
  }
  if (hostname == "*") {
    pattern.hostname_ = ComponentPattern::any();
  } else if (is_hostname_text(hostname)) {
    pattern.hostname_ = ComponentPattern::exact(to_ascii_lower(hostname));
  } else {
    return bad_pattern(text, "unsupported hostname");
  }
  if (has_port) {
    if (port == "*") {
      pattern.port_ = ComponentPattern::any();
    } else if (port.find_first_not_of("0123456789") != std::string_view::npos) {
      return bad_pattern(text, "unsupported port");
    } else {
      while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
      // Once the zeros are gone, a five-digit string compares in numeric order as text. "65536" is
      // rejected, and so is any string of six or more digits.
      if (port.size() > 5 || (port.size() == 5 && port > "65535")) {
        return bad_pattern(text, "port out of range");
      }
      // Like an address's port, the scheme's default port is written as none.
      const bool is_default = pattern.protocol_.kind() == ComponentPattern::Kind::kExact &&
                              port == default_port(pattern.protocol_.to_string());
      pattern.port_ = ComponentPattern::exact(is_default ? std::string() : std::string(port));
    }
  }

  // The widenings: no path, query or fragment in the pattern means any.
  if (pathname.empty() || pathname == "/") pathname = "*";
  if (search.empty()) search = "*";
  if (hash.empty()) hash = "*";
  // Any of the three components that fails to compile makes the whole compile fail with that
  // component's error.
  LUMIVANE_TRY(path_pattern, trailing_wildcard(text, pathname, "pathname"));
  LUMIVANE_TRY(search_pattern, trailing_wildcard(text, search, "search"));
  LUMIVANE_TRY(hash_pattern, trailing_wildcard(text, hash, "hash"));
  pattern.pathname_ = std::move(path_pattern);
  pattern.search_ = std::move(search_pattern);
  pattern.hash_ = std::move(hash_pattern);
  return pattern;
}

bool UrlPattern::matches(std::string_view address) const {
  // An address that fails to parse never matches.
  auto parsed = parse_web_address(address);
  return parsed && matches(*parsed);
}

// A "*" host pattern still matches an international host. Every other host pattern is refused
// before the components are compared.
bool UrlPattern::matches(const WebAddress& address) const {
  // A host in Unicode form has not been through the IDNA mapping a browser
  // applies, so no host pattern can be said to match it.
  if (address.host_is_international && hostname_.kind() != ComponentPattern::Kind::kAny) {
    return false;
  }
  return protocol_.matches(address.scheme) && username_.matches(address.username) &&
         password_.matches(address.password) && hostname_.matches(address.host) &&
         port_.matches(address.port) && pathname_.matches(address.pathname) &&
         search_.matches(address.search) && hash_.matches(address.hash);
}

}  // namespace lumivane::config
