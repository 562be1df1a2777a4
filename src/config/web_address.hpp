#pragma once
// A web address (a page's address, a navigation target) parsed with Boost.URL
// and brought into the form a browser's URL parser gives it, as far as the
// access rules and the navigation policy look at it:
// - the scheme in lower case;
// - the host percent-decoded and in lower case; a host that holds bytes beyond
//   ASCII (an international name not yet in its "xn--" form) is kept but marked,
//   since Boost.URL has no IDNA mapping: no host rule or pattern matches it.
//   Numeric hosts are not rewritten into dotted IPv4 form;
// - the port without leading zeros, and empty when it is absent or the scheme's
//   default (80 for http and ws, 443 for https and wss, 21 for ftp);
// - for a web scheme (http, https, ws, wss, ftp) dot segments removed from the
//   path, and an empty path written "/"; other schemes keep their path.
// Browsers leave some characters unescaped in paths, queries and fragments that
// RFC 3986 does not allow ("|", "[", "{", "^", a second "#", ...); such an address
// is read with those characters percent-encoded, but only when its scheme and
// authority read the same without them. A "%" that begins no percent-encoding
// is read as "%25" wherever it stands.
// An address does not parse when Boost.URL rejects it, when a web scheme has no
// host, when its host holds a character that no host may hold, when its port
// is above 65535, or when its normalised form does not read back the same.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lumivane::config {

struct WebAddress {
  std::string scheme;
  std::string host;  // empty when the address has no host
  bool host_is_international = false;
  std::string port;  // decimal digits, or empty
  // The rest as percent-encoded text, normalised: percent-encodings of
  // unreserved characters decoded, the others in upper case.
  std::string username;
  std::string password;
  std::string pathname;
  std::string search;  // without the "?"
  std::string hash;    // without the "#"
  // The whole address in that normalised form.
  std::string href;

  bool has_host() const { return !host.empty(); }
};

Result<WebAddress> parse_web_address(std::string_view text);

// The default port of a scheme ("443" for "https"), or empty when it has none.
std::string_view default_port(std::string_view scheme);

}  // namespace lumivane::config
