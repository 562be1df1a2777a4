#pragma once
// The program's package information; its version is the running version.

#include <string>
#include <string_view>

#include "base/semver.hpp"
#include "version.hpp"

namespace lumivane::config {

inline constexpr std::string_view kAppVersionText = LUMIVANE_VERSION_LITERAL;

struct PackageIdentity {
  std::string name;
  Semver version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

PackageIdentity make_package_identity();

}  // namespace lumivane::config
