#pragma once
// HTTPS GET requests for the self-updater (libcurl): https only, also for
// redirects; the peer's certificate and host name are always verified against
// the system's certificate store, or against one CA file only when one is given.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lumivane::services {

struct HttpClientOptions {
  std::string user_agent;
  // Trust this CA certificate file and nothing else (tests use a throwaway CA).
  std::optional<std::filesystem::path> ca_file;
  // Host name overrides in libcurl's "host:port:address" form (tests).
  std::vector<std::string> resolve;
  // Every connection goes to this Unix socket instead of the network (tests);
  // the certificate is still checked against the address's host name.
  std::optional<std::filesystem::path> unix_socket;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// Called once per received chunk of a successful (2xx) response, with the
// total from its Content-Length header when that reads as a number.
using ChunkSink =
    std::function<void(std::span<const std::uint8_t> chunk, std::optional<std::uint64_t> total)>;

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options = {});

  // The final response with its whole body, whatever its status. Fails on a
  // transport error or a body larger than `max_body` bytes.
  Result<HttpResponse> get(const std::string& url, std::string_view accept,
                           std::size_t max_body) const;

  // Hands the body of a 2xx response to `sink` as it arrives and returns the
  // status. Another status is returned at once, without reading the body or
  // calling `sink`. Fails on a transport error, including a body cut short.
  // An exception thrown by `sink` stops the transfer and is rethrown here.
  Result<long> get_streaming(const std::string& url, std::string_view accept,
                             const ChunkSink& sink) const;

 private:
  HttpClientOptions options_;
};

}  // namespace lumivane::services
