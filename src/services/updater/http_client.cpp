#include "services/updater/http_client.hpp"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

#include "base/text.hpp"
#include "runtime/channel.hpp"
#include "services/updater/content_length.hpp"
#include "services/updater/transfer_loop.hpp"

namespace lumivane::services {
namespace {

// The error text of a request that received nothing for `limit`.
std::string stalled_request_text(std::chrono::seconds limit) {
  return "Request failed: no data received for " + std::to_string(limit.count()) + " s";
}

Result<void> ensure_curl() {
  static std::once_flag once;
  static CURLcode init_code = CURLE_OK;
  std::call_once(once, [] { init_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init_code != CURLE_OK) {
    return make_error(std::string("libcurl could not be initialised: ") +
                      curl_easy_strerror(init_code));
  }
  return success();
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

bool is_success(long status) {
  return status >= 200 && status <= 299;
}

// How a request ended, as the awaiting caller reads it.
struct Outcome {
  std::optional<std::string> error;  // a transport error's or a stall's text
  long status = 0;
  std::string body;  // memory mode
  bool too_large = false;
  bool out_of_memory = false;  // the body could not be kept
  bool stopped_for_status = false;
  std::exception_ptr sink_failure;
};

// One request: its easy handle and the state its libcurl callbacks share. Made
// by the caller, then owned by the network thread until it ends.
class Request final : public TransferLoop::Transfer {
 public:
  Request(const HttpClientOptions& options, const std::string& url, std::string_view accept,
          BodyLimit limit, const ChunkSink* sink, runtime::Sender<Outcome> done)
      : limit_(std::move(limit)), sink_(sink), done_(std::move(done)) {
    stall_limit = options.stall_limit;
    handle_.reset(curl_easy_init());
    if (!handle_) {
      failed_ = true;
      return;
    }
    append(headers_, "Accept: " + std::string(accept));
    for (const auto& entry : options.resolve) append(resolve_, entry);

    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_HTTPHEADER, headers_.get());
    set(CURLOPT_ERRORBUFFER, error_text_);
    // The network thread ends a request that receives nothing for the stall
    // limit; libcurl's own bound on connecting (five minutes by default)
    // is set to the same, and its time-out reads the same.
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(stall_limit.count()));
    if (!options.user_agent.empty()) set(CURLOPT_USERAGENT, options.user_agent.c_str());
    if (options.ca_file) {
      ca_file_ = options.ca_file->string();
      set(CURLOPT_CAINFO, ca_file_.c_str());
      // Only that file is trusted: a TLS library that also reads a folder of
      // CAs (OpenSSL) is told to read none. Schannel reads no folder and
      // refuses the option as not built in.
      if (!failed_) {
        const CURLcode cleared =
            curl_easy_setopt(handle_.get(), CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        failed_ = cleared != CURLE_OK && cleared != CURLE_NOT_BUILT_IN;
      }
    }
    if (resolve_) set(CURLOPT_RESOLVE, resolve_.get());
    if (options.unix_socket) {
      unix_socket_ = options.unix_socket->string();
      set(CURLOPT_UNIX_SOCKET_PATH, unix_socket_.c_str());
    }
    set(CURLOPT_HEADERFUNCTION, &Request::on_header);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &Request::on_body);
    set(CURLOPT_WRITEDATA, this);
    stalled_text_ = stalled_request_text(options.stall_limit);
  }

  bool failed() const { return failed_; }
  CURL* handle() override { return handle_.get(); }

  void finish(End end, CURLcode code) override {
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &outcome_.status);
    if (end == End::kStalled || (end == End::kDone && code == CURLE_OPERATION_TIMEDOUT)) {
      outcome_.error = stalled_text_;
    } else if (end == End::kShutDown) {
      outcome_.error = "Request failed: the updater has shut down";
    } else if (code != CURLE_OK) {
      outcome_.error = std::string("Request failed: ") +
                       (error_text_[0] != '\0' ? error_text_ : curl_easy_strerror(code));
    }
    (void)done_.try_send(std::move(outcome_));
  }

 private:
  long status() const {
    long status = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto& request = *static_cast<Request*>(self);
    TransferLoop::progressed(request);
    const std::string_view line(data, size * count);
    constexpr std::string_view kName = "content-length:";
    if (line.starts_with("HTTP/")) {
      // A new response (after a redirect or an interim answer) starts afresh.
      request.content_length_.reset();
      request.content_length_seen_ = false;
    } else if (!request.content_length_seen_ && starts_with_ignoring_ascii_case(line, kName)) {
      request.content_length_ = parse_content_length(line.substr(kName.size()));
      request.content_length_seen_ = true;
    } else if ((line == "\r\n" || line == "\n") && is_success(request.status()) &&
               request.content_length_ && *request.content_length_ > request.limit_.max_bytes) {
      // The end of a successful answer's headers: one that announces more
      // than may be kept is refused before its body is read.
      request.outcome_.too_large = true;
      return 0;
    }
    return size * count;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto& request = *static_cast<Request*>(self);
    TransferLoop::progressed(request);
    const std::size_t length = size * count;
    Outcome& outcome = request.outcome_;
    if (request.sink_ != nullptr && !is_success(request.status())) {
      outcome.stopped_for_status = true;
      return 0;
    }
    if (length > request.limit_.max_bytes - request.received_) {
      outcome.too_large = true;
      return 0;
    }
    request.received_ += length;
    try {
      if (request.sink_ != nullptr) {
        (*request.sink_)(std::span(reinterpret_cast<const std::uint8_t*>(data), length),
                         request.content_length_);
      } else {
        outcome.body.append(data, length);
      }
    } catch (const std::bad_alloc&) {
      outcome.out_of_memory = true;
      return 0;
    } catch (...) {
      outcome.sink_failure = std::current_exception();
      return 0;
    }
    return length;
  }

  template <class T>
  void set(CURLoption option, T value) {
    if (!failed_ && curl_easy_setopt(handle_.get(), option, value) != CURLE_OK) failed_ = true;
  }

  void append(HeaderList& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) {
      failed_ = true;
      return;
    }
    (void)list.release();
    list.reset(grown);
  }

  BodyLimit limit_;
  const ChunkSink* sink_;  // streaming mode; memory mode without
  runtime::Sender<Outcome> done_;
  Outcome outcome_;
  std::uint64_t received_ = 0;
  std::optional<std::uint64_t> content_length_;
  bool content_length_seen_ = false;

  EasyHandle handle_;
  HeaderList headers_;
  HeaderList resolve_;
  std::string ca_file_;
  std::string unix_socket_;
  std::string stalled_text_;
  char error_text_[CURL_ERROR_SIZE] = {};
  bool failed_ = false;
};

Outcome failed(std::string text) {
  Outcome outcome;
  outcome.error = std::move(text);
  return outcome;
}

// Runs one request on the network thread and awaits its end.
// (A coroutine: no argument is a temporary of the caller's co_await, which
// this compiler may destroy twice.)
runtime::Task<Outcome> perform(const std::shared_ptr<TransferLoop>& loop,
                               const HttpClientOptions& options, const std::string& url,
                               const std::string& accept, const BodyLimit& limit,
                               const ChunkSink* sink) {
  if (auto ready = ensure_curl(); !ready) co_return failed(ready.error().text);
  auto [sender, receiver] = runtime::make_channel<Outcome>(1);
  auto request = std::make_unique<Request>(options, url, accept, limit, sink, std::move(sender));
  if (request->failed()) co_return failed("The request could not be prepared");
  loop->start(std::move(request));
  // The request sends its outcome before it goes, so one always comes.
  auto outcome = co_await receiver.receive();
  if (!outcome) co_return failed("Request failed: no outcome");
  co_return std::move(*outcome);
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), loop_(TransferLoop::shared()) {}

HttpClient::~HttpClient() = default;

runtime::Task<Result<HttpResponse>> HttpClient::get(const std::string& url,
                                                    const std::string& accept,
                                                    const BodyLimit& limit) const {
  Outcome outcome = co_await perform(loop_, options_, url, accept, limit, nullptr);
  if (outcome.too_large) co_return make_error(limit.too_large);
  if (outcome.out_of_memory) co_return make_error("out of memory");
  if (outcome.error) co_return make_error(std::move(*outcome.error));
  co_return HttpResponse{outcome.status, std::move(outcome.body)};
}

runtime::Task<Result<long>> HttpClient::get_streaming(const std::string& url,
                                                      const std::string& accept,
                                                      const BodyLimit& limit,
                                                      const ChunkSink& sink) const {
  Outcome outcome = co_await perform(loop_, options_, url, accept, limit, &sink);
  if (outcome.sink_failure) std::rethrow_exception(outcome.sink_failure);
  if (outcome.too_large) co_return make_error(limit.too_large);
  if (outcome.out_of_memory) co_return make_error("out of memory");
  if (outcome.stopped_for_status) co_return outcome.status;
  if (outcome.error) co_return make_error(std::move(*outcome.error));
  co_return outcome.status;
}

}  // namespace lumivane::services
