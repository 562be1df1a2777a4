#pragma once
// The release manifest that the update feed serves:
//   {"version": "5.4.0", "notes": "...", "pub_date": "2025-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<base64>"}, ...}}
// Every member is required; the version may carry one leading "v".

#include <map>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/semver.hpp"

namespace lumivane::services {

// This build's key in "platforms": "<os>-<arch>".
#if defined(_WIN32) && defined(_WIN64)
inline constexpr std::string_view kThisPlatform = "windows-x86_64";
#elif defined(_WIN32)
inline constexpr std::string_view kThisPlatform = "windows-i686";
#elif defined(__linux__) && defined(__x86_64__)
inline constexpr std::string_view kThisPlatform = "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
inline constexpr std::string_view kThisPlatform = "linux-aarch64";
#else
#error "no release platform name for this target"
#endif

struct ReleasePlatform {
  std::string url;
  std::string signature;  // base64 of the whole .minisig file text
};

struct ReleaseManifest {
  std::string version_text;  // as written in the manifest
  Semver version;
  std::string notes;
  std::string pub_date;
  std::map<std::string, ReleasePlatform, std::less<>> platforms;
};

Result<ReleaseManifest> parse_release_manifest(std::string_view json_text);

// The entry for `platform`, or an error naming it.
Result<ReleasePlatform> find_platform(const ReleaseManifest& manifest, std::string_view platform);

}  // namespace lumivane::services
