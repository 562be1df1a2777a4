#pragma once
// The program's package information; its version is the running version.

#include <string>
#include <string_view>

#include "services/updater/semver.hpp"

namespace lumivane::config {

inline constexpr std::string_view APP_VERSION_TEXT = "5.3.7";

struct PackageIdentity {
  std::string name;
  services::Semver version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

PackageIdentity make_package_identity();

}  // namespace lumivane::config
