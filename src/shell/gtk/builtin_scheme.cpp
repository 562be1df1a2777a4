/*
 * Connects the built-in scheme to WebKit. Each request on it is answered within the handler by
 * serve_embedded_request, whose body is wrapped in GBytes without copying. The scheme is marked
 * secure and CORS-enabled, and builtin_url builds addresses under the origin.
 */
#include "shell/gtk/builtin_scheme.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "shell/builtin_origin.hpp"
#include "shell/embedded_protocol.hpp"

namespace lumivane::shell::gtk {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
  // `data` is the table pointer given at registration; the const_cast made there is only ever read
  // through.
  const auto& files = *static_cast<const config::EmbeddedFileTable*>(data);
  auto response = serve_embedded_request(files, webkit_uri_scheme_request_get_uri(request));
  // The body is the bytes' own, released with them.
  auto* body = new std::vector<std::uint8_t>(std::move(response.body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, reply);
}

}  // namespace

void register_builtin_scheme(WebKitWebContext* context, const config::EmbeddedFileTable& files) {
  // webkit_web_context_register_uri_scheme needs a NUL-terminated string, which a string_view does
  // not promise; the static string keeps it for the program's life.
  static const std::string kScheme(kBuiltinScheme);
  webkit_web_context_register_uri_scheme(context, kScheme.c_str(), &serve,
                                         const_cast<config::EmbeddedFileTable*>(&files), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme.c_str());
}

std::string builtin_url(const std::string& path) {
  std::string url(kBuiltinOrigin);
  if (path.empty() || path.front() != '/') url += '/';
  return url + path;
}

}  // namespace lumivane::shell::gtk
