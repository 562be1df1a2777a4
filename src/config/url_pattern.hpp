#pragma once
// A URL pattern: the address patterns of the access rules' remote origins, read
// as URL Pattern constructor strings. The pattern forms understood are those
// the rules use:
//   <protocol>://<hostname>[:<port>][<pathname>][?<search>][#<hash>]
// where the protocol and hostname are literal text or "*", the port is digits
// or "*", and the pathname, search and hash are literal text that may end in
// "*". Before compiling, a missing or empty search or hash and a missing, empty
// or "/" pathname become "*", so that "https://www.lumivane.com" and
// "https://www.lumivane.com/*" accept any path, query and fragment on that host.
// The user name and password are "*"; a missing port is "", which matches only
// an address on the scheme's default port. Any other pattern syntax (groups,
// named parts, regular expressions, user info) does not compile.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "config/web_address.hpp"

namespace lumivane::config {

// One component's pattern: anything, exactly a text, or a text followed by anything.
class ComponentPattern {
 public:
  enum class Kind { kAny, kExact, kPrefix };

  static ComponentPattern any() { return {Kind::kAny, {}}; }
  static ComponentPattern exact(std::string text) { return {Kind::kExact, std::move(text)}; }
  static ComponentPattern prefix(std::string text) { return {Kind::kPrefix, std::move(text)}; }

  Kind kind() const { return kind_; }
  // The component as pattern text: "*", "https", "/*".
  std::string to_string() const;
  bool matches(std::string_view value) const;

 private:
  ComponentPattern(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

class UrlPattern {
 public:
  static Result<UrlPattern> compile(std::string_view text);

  // True when the address parses and every component matches.
  bool matches(std::string_view address) const;
  bool matches(const WebAddress& address) const;

  const ComponentPattern& protocol() const { return protocol_; }
  const ComponentPattern& username() const { return username_; }
  const ComponentPattern& password() const { return password_; }
  const ComponentPattern& hostname() const { return hostname_; }
  const ComponentPattern& port() const { return port_; }
  const ComponentPattern& pathname() const { return pathname_; }
  const ComponentPattern& search() const { return search_; }
  const ComponentPattern& hash() const { return hash_; }

 private:
  UrlPattern() = default;

  ComponentPattern protocol_ = ComponentPattern::any();
  ComponentPattern username_ = ComponentPattern::any();
  ComponentPattern password_ = ComponentPattern::any();
  ComponentPattern hostname_ = ComponentPattern::any();
  ComponentPattern port_ = ComponentPattern::exact("");
  ComponentPattern pathname_ = ComponentPattern::any();
  ComponentPattern search_ = ComponentPattern::any();
  ComponentPattern hash_ = ComponentPattern::any();
};

}  // namespace lumivane::config
