/*
 * Builds the program's package identity from the build's version text, and ends the program with a
 * message when that text fails to parse as a version.
 */
#include "config/package_identity.hpp"

#include "config/built_in_config.hpp"
#include "os/fatal_exit.hpp"

namespace lumivane::config {

PackageIdentity make_package_identity() {
  auto version = parse_semver(kAppVersionText);
  if (!version) os::fatal_exit("the program's version does not parse: " + version.error().text);
  return PackageIdentity{std::string(PRODUCT_NAME), std::move(*version), "Lumivane",
                         "Lumivane desktop", "lumivane"};
}

}  // namespace lumivane::config
