#include "services/updater/http_client.hpp"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

#include "base/text.hpp"
#include "services/updater/content_length.hpp"

namespace lumivane::services {
namespace {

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

// One request's state, shared with libcurl's callbacks.
struct Transfer {
  CURL* handle = nullptr;
  // Memory mode: body and its limit. Streaming mode: the sink.
  std::string body;
  std::size_t max_body = 0;
  const ChunkSink* sink = nullptr;

  std::optional<std::uint64_t> content_length;
  bool content_length_seen = false;
  bool stopped_for_status = false;
  bool stopped_for_size = false;
  std::exception_ptr sink_failure;

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::string_view line(data, size * count);
    constexpr std::string_view kName = "content-length:";
    if (line.starts_with("HTTP/")) {
      // A new response (after a redirect or an interim answer) starts afresh.
      transfer.content_length.reset();
      transfer.content_length_seen = false;
    } else if (!transfer.content_length_seen && starts_with_ignoring_ascii_case(line, kName)) {
      transfer.content_length = parse_content_length(line.substr(kName.size()));
      transfer.content_length_seen = true;
    }
    return size * count;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::size_t length = size * count;
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    if (transfer.sink != nullptr) {
      if (!is_success(status)) {
        transfer.stopped_for_status = true;
        return 0;
      }
      try {
        (*transfer.sink)(std::span(reinterpret_cast<const std::uint8_t*>(data), length),
                         transfer.content_length);
      } catch (...) {
        transfer.sink_failure = std::current_exception();
        return 0;
      }
      return length;
    }
    if (length > transfer.max_body - transfer.body.size()) {
      transfer.stopped_for_size = true;
      return 0;
    }
    try {
      transfer.body.append(data, length);
    } catch (...) {
      transfer.stopped_for_size = true;
      return 0;
    }
    return length;
  }
};

class Request {
 public:
  Request(const HttpClientOptions& options, const std::string& url, std::string_view accept,
          Transfer& transfer) {
    handle_.reset(curl_easy_init());
    if (!handle_) {
      failed_ = true;
      return;
    }
    transfer.handle = handle_.get();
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
    if (!options.user_agent.empty()) set(CURLOPT_USERAGENT, options.user_agent.c_str());
    if (options.ca_file) {
      ca_file_ = options.ca_file->string();
      set(CURLOPT_CAINFO, ca_file_.c_str());
      set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    if (resolve_) set(CURLOPT_RESOLVE, resolve_.get());
    if (options.unix_socket) {
      unix_socket_ = options.unix_socket->string();
      set(CURLOPT_UNIX_SOCKET_PATH, unix_socket_.c_str());
    }
    set(CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    set(CURLOPT_HEADERDATA, &transfer);
    set(CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    set(CURLOPT_WRITEDATA, &transfer);
  }

  // The result of the transfer: its status, or a transport error's text.
  Result<long> perform() {
    if (failed_) return make_error("The request could not be prepared");
    const CURLcode code = curl_easy_perform(handle_.get());
    long status = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
      std::string text = error_text_[0] != '\0' ? error_text_ : curl_easy_strerror(code);
      return make_error("Request failed: " + text);
    }
    return status;
  }

  long status() const {
    long status = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

 private:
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

  EasyHandle handle_;
  HeaderList headers_;
  HeaderList resolve_;
  std::string ca_file_;
  std::string unix_socket_;
  char error_text_[CURL_ERROR_SIZE] = {};
  bool failed_ = false;
};

}  // namespace

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {}

Result<HttpResponse> HttpClient::get(const std::string& url, std::string_view accept,
                                     std::size_t max_body) const {
  if (auto ready = ensure_curl(); !ready) return ready.take_error();
  Transfer transfer;
  transfer.max_body = max_body;
  Request request(options_, url, accept, transfer);
  auto status = request.perform();
  if (transfer.stopped_for_size) {
    return make_error("The response is larger than " + std::to_string(max_body) + " bytes");
  }
  if (!status) return status.take_error();
  return HttpResponse{*status, std::move(transfer.body)};
}

Result<long> HttpClient::get_streaming(const std::string& url, std::string_view accept,
                                       const ChunkSink& sink) const {
  if (auto ready = ensure_curl(); !ready) return ready.take_error();
  Transfer transfer;
  transfer.sink = &sink;
  Request request(options_, url, accept, transfer);
  auto status = request.perform();
  if (transfer.sink_failure) std::rethrow_exception(transfer.sink_failure);
  if (transfer.stopped_for_status) return request.status();
  return status;
}

}  // namespace lumivane::services
