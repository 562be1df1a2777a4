// The Windows build has no HTTP client: libcurl is not built for mingw-w64
// here, and the Windows HTTP stack is not wired in yet. Every request fails
// with a plain error, which the updater reports as it reports a network
// failure, so the update check and its page calls still behave.

#include <string>
#include <utility>

#include "services/updater/http_client.hpp"

namespace lumivane::services {
namespace {

constexpr const char* kNoClient =
    "The update feed cannot be reached: this Windows build has no HTTP client";

}  // namespace

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {}

HttpClient::~HttpClient() = default;

runtime::Task<Result<HttpResponse>> HttpClient::get(const std::string&, const std::string&,
                                                    const BodyLimit&) const {
  co_return make_error(kNoClient);
}

runtime::Task<Result<long>> HttpClient::get_streaming(const std::string&, const std::string&,
                                                      const BodyLimit&, const ChunkSink&) const {
  co_return make_error(kNoClient);
}

}  // namespace lumivane::services
