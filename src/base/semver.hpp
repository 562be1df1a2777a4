#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-pre-release][+build]) and their
// precedence: build metadata plays no part, a pre-release ranks below its
// release, numeric identifiers compare as numbers and below alphanumeric ones.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lumivane {

struct Semver {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers, in order
  std::vector<std::string> build;        // dot-separated identifiers, in order

  // Field by field, build metadata included (not precedence).
  bool operator==(const Semver&) const = default;
};

// Strict: no leading "v", no blanks, no leading zeros in numeric parts, no
// empty identifiers, parts that fit 64 bits.
Result<Semver> parse_semver(std::string_view text);

// Precedence order; 5.3.7 and 5.3.7+build.1 are equivalent.
std::weak_ordering compare_precedence(const Semver& a, const Semver& b);

std::string to_string(const Semver& version);

}  // namespace lumivane
