/*
 * Parses release manifest JSON into a ReleaseManifest and finds a platform's entry in it. The
 * document must be an object with string members version, notes and pub_date and an object
 * platforms whose entries each carry a string url and signature. The version must also parse as a
 * semantic version. Each check returns at the first problem, with an error naming the member and,
 * inside platforms, the platform.
 */
#include "services/updater/release_manifest.hpp"

#include <nlohmann/json.hpp>

namespace lumivane::services {
namespace {

using nlohmann::json;

// `where` follows the member's name in the error text: empty for top-level members, " of the
// platform \"x\"" for a platform entry.
Result<std::string> string_member(const json& object, const char* key, std::string_view where) {
  const auto it = object.find(key);
  if (it == object.end()) {
    return make_error("The release manifest lacks the member \"" + std::string(key) + "\"" +
                      std::string(where));
  }
  if (!it->is_string()) {
    return make_error("The release manifest's member \"" + std::string(key) + "\"" +
                      std::string(where) + " is not a string");
  }
  return it->get<std::string>();
}

}  // namespace

Result<ReleaseManifest> parse_release_manifest(std::string_view json_text) {
  json document;
  try {
    // A parse failure becomes an error carrying the library's message instead of escaping as an
    // exception.
    document = json::parse(json_text);
  } catch (const json::exception& e) {
    return make_error(std::string("The release manifest is not valid JSON: ") + e.what());
  }
  if (!document.is_object()) {
    return make_error("The release manifest is not a JSON object");
  }

  ReleaseManifest manifest;
  auto version = string_member(document, "version", "");
  if (!version) return version.take_error();
  manifest.version_text = std::move(version.value());
  // A leading "v" is stripped only for parsing: "v1.2.3" keeps version_text "v1.2.3" and parses
  // "1.2.3".
  std::string_view semver_text = manifest.version_text;
  if (semver_text.starts_with('v')) semver_text.remove_prefix(1);
  auto parsed = parse_semver(semver_text);
  if (!parsed) {
    return make_error("The release manifest's version is not a semantic version: " +
                      parsed.error().text);
  }
  manifest.version = std::move(parsed.value());

  auto notes = string_member(document, "notes", "");
  if (!notes) return notes.take_error();
  manifest.notes = std::move(notes.value());
  auto pub_date = string_member(document, "pub_date", "");
  if (!pub_date) return pub_date.take_error();
  manifest.pub_date = std::move(pub_date.value());

  const auto platforms = document.find("platforms");
  if (platforms == document.end()) {
    return make_error("The release manifest lacks the member \"platforms\"");
  }
  if (!platforms->is_object()) {
    return make_error("The release manifest's member \"platforms\" is not an object");
  }
  // The first faulty entry fails the whole manifest, with the platform's name in its error;
  // members other than those read here are ignored.
  for (const auto& [name, entry] : platforms->items()) {
    const std::string where = " of the platform \"" + name + "\"";
    if (!entry.is_object()) {
      return make_error("The release manifest's entry" + where + " is not an object");
    }
    auto url = string_member(entry, "url", where);
    if (!url) return url.take_error();
    auto signature = string_member(entry, "signature", where);
    if (!signature) return signature.take_error();
    manifest.platforms.emplace(
        name, ReleasePlatform{std::move(url.value()), std::move(signature.value())});
  }
  return manifest;
}

// Returns a copy of the matching entry, or an error naming the platform when the manifest has no
// entry for it.
Result<ReleasePlatform> find_platform(const ReleaseManifest& manifest, std::string_view platform) {
  const auto it = manifest.platforms.find(platform);
  if (it == manifest.platforms.end()) {
    return make_error("The release manifest has no entry for the platform \"" +
                      std::string(platform) + "\"");
  }
  return it->second;
}

}  // namespace lumivane::services
