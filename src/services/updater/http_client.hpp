#pragma once
// HTTPS GET requests for the self-updater (libcurl): https only, also for
// redirects; the peer's certificate and host name are always verified against
// the system's certificate store, or against one CA file only when one is given.
//
// Requests run on the self-updater's network thread (transfer_loop.hpp); a
// caller awaits the answer without holding a thread. A request that receives
// no byte for the stall limit, from the connection on, fails with
// "Request failed: no data received for <limit> s"; a slow one that keeps
// receiving is never cut off. A body larger than its limit fails, and one whose
// Content-Length announces more is refused before any of it is read.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "runtime/runtime.hpp"

namespace lumivane::services {

class TransferLoop;

struct HttpClientOptions {
  std::string user_agent;
  // Trust this CA certificate file and nothing else (tests use a throwaway CA).
  std::optional<std::filesystem::path> ca_file;
  // Host name overrides in libcurl's "host:port:address" form (tests).
  std::vector<std::string> resolve;
  // Every connection goes to this Unix socket instead of the network (tests);
  // the certificate is still checked against the address's host name.
  std::optional<std::filesystem::path> unix_socket;
  // How long a request may receive nothing before it fails.
  std::chrono::seconds stall_limit{30};
};

// How large a response body may be, and the error text past it.
struct BodyLimit {
  std::uint64_t max_bytes = 0;
  std::string too_large;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// Called once per received chunk of a successful (2xx) response, with the
// total from its Content-Length header when that reads as a number. It runs on
// the network thread.
using ChunkSink =
    std::function<void(std::span<const std::uint8_t> chunk, std::optional<std::uint64_t> total)>;

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The final response with its whole body, whatever its status. Fails on a
  // transport error, a stall, or a body over `limit` (or over memory).
  // The arguments must outlive the awaited call.
  runtime::Task<Result<HttpResponse>> get(const std::string& url, const std::string& accept,
                                          const BodyLimit& limit) const;

  // Hands the body of a 2xx response to `sink` as it arrives and returns the
  // status. Another status is returned at once, without reading the body or
  // calling `sink`. Fails on a transport error (a body cut short included), a
  // stall, or a body over `limit`, whose bytes past it never reach `sink`.
  // A `sink` that throws std::bad_alloc stops the transfer, which fails with
  // "out of memory"; another exception it throws is rethrown here.
  // The arguments must outlive the awaited call.
  runtime::Task<Result<long>> get_streaming(const std::string& url, const std::string& accept,
                                            const BodyLimit& limit, const ChunkSink& sink) const;

 private:
  HttpClientOptions options_;
  std::shared_ptr<TransferLoop> loop_;
};

}  // namespace lumivane::services
