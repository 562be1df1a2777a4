// The Windows build has no HTTP client: libcurl is not built for mingw-w64
// here, and the Windows HTTP stack is not wired in yet. Every request fails
// with a plain error, which the updater reports as it reports a network
// failure, so the update check and its page calls still behave.

#include "services/updater/http_client.hpp"

#include <utility>

namespace lumivane::services {
namespace {

constexpr const char* kNoClient =
    "The update feed cannot be reached: this Windows build has no HTTP client";

}  // namespace

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {}

Result<HttpResponse> HttpClient::get(const std::string&, std::string_view, std::size_t) const {
  return make_error(kNoClient);
}

Result<long> HttpClient::get_streaming(const std::string&, std::string_view,
                                       const ChunkSink&) const {
  return make_error(kNoClient);
}

}  // namespace lumivane::services
