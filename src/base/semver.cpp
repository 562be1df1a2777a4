/*
 * Parses semantic version text in three steps: build metadata after the first "+", then the
 * pre-release after the first "-" of what remains, then a core split on exactly two dots into
 * three 64-bit numbers. Every failure becomes an Error that quotes the whole input and gives the
 * reason. compare_precedence orders versions by core, then by pre-release identifiers, and never
 * by build. to_string writes the same layout back.
 */
#include "base/semver.hpp"

#include <algorithm>
#include <limits>

namespace lumivane {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_numeric(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

Error invalid(std::string_view text, std::string_view why) {
  std::string message = "invalid version \"";
  message.append(text).append("\": ").append(why);
  return make_error(std::move(message));
}

Result<std::uint64_t> parse_number(std::string_view whole, std::string_view part,
                                   std::string_view name) {
  if (!is_numeric(part)) {
    return invalid(whole, std::string(name) + " is not a number");
  }
  // A lone "0" passes; "07" is refused.
  if (part.size() > 1 && part.front() == '0') {
    return invalid(whole, std::string(name) + " has a leading zero");
  }
  std::uint64_t value = 0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : part) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Overflow is tested before multiplying. For 18446744073709551615 the last step has value
    // 1844674407370955161 and digit 5, which equals (max−5)/10, so the number is accepted;
    // "...616" fails because (max−6)/10 is 1844674407370955160.
    if (value > (kMax - digit) / 10) {
      return invalid(whole, std::string(name) + " is too large");
    }
    value = value * 10 + digit;
  }
  return value;
}

Result<std::vector<std::string>> parse_identifiers(std::string_view whole, std::string_view part,
                                                   bool pre_release) {
  const std::string_view name = pre_release ? "pre-release" : "build metadata";
  std::vector<std::string> identifiers;
  std::size_t start = 0;
  while (true) {
    // Splitting at every dot makes "a..b", a leading or trailing dot, or an empty part such as
    // "1.2.3-" fail as empty identifiers.
    const std::size_t dot = part.find('.', start);
    const std::string_view id =
        part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) {
      return invalid(whole, std::string(name) + " has an empty identifier");
    }
    if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
      return invalid(whole, std::string(name) + " has a character outside [0-9A-Za-z-]");
    }
    // Leading zeros are refused only in numeric pre-release identifiers; build "001" and
    // pre-release "0a" both pass.
    if (pre_release && is_numeric(id) && id.size() > 1 && id.front() == '0') {
      return invalid(whole, "numeric pre-release identifier has a leading zero");
    }
    identifiers.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return identifiers;
}

// Numeric identifiers carry no leading zeros, so a longer one is larger.
std::weak_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_numeric = is_numeric(a);
  const bool b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) {
    // "9" against "10" is decided by length, and "12" against "19" by character order.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // "1" ranks below "alpha"; two alphanumeric identifiers compare in ASCII order, so "Beta" ranks
  // below "alpha".
  if (a_numeric) return std::weak_ordering::less;
  if (b_numeric) return std::weak_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

Result<Semver> parse_semver(std::string_view text) {
  Semver version;
  std::string_view rest = text;

  // Build metadata is split off first, so the "-" in "1.0.0+build-7" is not read as the start of a
  // pre-release.
  const std::size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(text, rest.substr(plus + 1), false);
    if (!build) return build.take_error();
    version.build = std::move(build.value());
    rest = rest.substr(0, plus);
  }
  // Only the first "-" splits, so "1.0.0-rc-1" has the single identifier "rc-1".
  const std::size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    auto pre = parse_identifiers(text, rest.substr(dash + 1), true);
    if (!pre) return pre.take_error();
    version.pre_release = std::move(pre.value());
    rest = rest.substr(0, dash);
  }

  const std::size_t dot1 = rest.find('.');
  const std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : rest.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos || rest.find('.', dot2 + 1) != std::string_view::npos) {
    return invalid(text, "expected MAJOR.MINOR.PATCH");
  }
  // An empty part, as in "1..3", is reported as not a number.
  LUMIVANE_TRY(major, parse_number(text, rest.substr(0, dot1), "major version"));
  LUMIVANE_TRY(minor, parse_number(text, rest.substr(dot1 + 1, dot2 - dot1 - 1), "minor version"));
  LUMIVANE_TRY(patch, parse_number(text, rest.substr(dot2 + 1), "patch version"));
  version.major = major;
  version.minor = minor;
  version.patch = patch;
  return version;
}

std::weak_ordering compare_precedence(const Semver& a, const Semver& b) {
  if (a.major != b.major) return a.major <=> b.major;
  if (a.minor != b.minor) return a.minor <=> b.minor;
  if (a.patch != b.patch) return a.patch <=> b.patch;
  // A release ranks above any of its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
  }
  // Equal cores compare identifier by identifier. When one list is a prefix of the other, the
  // longer ranks higher, so 1.0.0-alpha ranks below 1.0.0-alpha.1; two releases with equal cores
  // compare as equivalent.
  const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto order = compare_identifier(a.pre_release[i], b.pre_release[i]);
    if (order != 0) return order;
  }
  return a.pre_release.size() <=> b.pre_release.size();
}

std::string to_string(const Semver& version) {
  std::string text = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
                     std::to_string(version.patch);
  // An empty list adds nothing, so pre-release {"rc","1"} with no build gives "1.2.3-rc.1".
  auto append = [&text](char lead, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      text += i == 0 ? lead : '.';
      text += ids[i];
    }
  };
  append('-', version.pre_release);
  append('+', version.build);
  return text;
}

}  // namespace lumivane
