/*
 * Builds and reads the marker addresses that stand for a refused main-document address. The
 * address is percent-escaped after a fixed prefix, and refused_address undoes exactly that, so a
 * marker gives back the address it was made from.
 */
#include "shell/gtk/guard_marker.hpp"

#include <glib.h>

namespace lumivane::shell::gtk {
namespace {

constexpr std::string_view kMarkerPrefix = "lumivane-refused:";

}  // namespace

std::string refused_marker(std::string_view address) {
  const std::string text(address);
  // No reserved characters are allowed and no UTF-8 is kept, so every byte outside the unreserved
  // set is escaped; "a b" becomes "a%20b", and the tail holds no ':' or '/' of its own.
  gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, FALSE);
  std::string marker = std::string(kMarkerPrefix) + escaped;
  g_free(escaped);
  return marker;
}

std::optional<std::string> refused_address(std::string_view marker) {
  if (!marker.starts_with(kMarkerPrefix)) return std::nullopt;
  const std::string escaped(marker.substr(kMarkerPrefix.size()));
  gchar* address = g_uri_unescape_string(escaped.c_str(), nullptr);
  // A malformed escape sequence yields nothing, the same as an address that is not a marker.
  if (address == nullptr) return std::nullopt;
  std::string result(address);
  g_free(address);
  return result;
}

}  // namespace lumivane::shell::gtk
